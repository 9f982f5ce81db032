// The wrapper side of the protocol (protocol.h): read requests from standard input, answer each
// on standard output, in order. pellar-wrapper serves this library's answers (Operation::Run).
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pellar/cases/ops.h"
#include "pellar/json.h"
#include "qor/errors/error.h"

namespace pellar::diff {

// An operation's answer: its outputs, or a refusal {"error", "sentinel"}, as Operation::Run gives.
using Answer =
    std::function<qor::errors::Result<Row>(const cases::Operation& op, const Row& inputs)>;

// The reply line (without its line feed) to one request line: the operations reply listing `ops`,
// or `answer`'s answer to the request. A malformed request, or one `answer` refuses as malformed,
// is an error saying why.
[[nodiscard]] qor::errors::Result<std::string> AnswerLine(std::string_view line,
                                                          const std::vector<std::string_view>& ops,
                                                          const Answer& answer);

// Answers requests from descriptor `in` on descriptor `out` until `in` ends, listing `ops` in
// the reply to the operations request. Replies are written when no more input is waiting, so a
// client with many requests in flight gets them in few writes. Returns 0 at the end of the
// input; 2, with the reason on standard error, for a malformed request, a request line longer
// than kMaxLine (refused before it is kept whole), a request `answer` refuses as malformed, or a
// failed write.
int Serve(int in, int out, const std::vector<std::string_view>& ops, const Answer& answer);

// pellar-wrapper: this library behind the protocol, the reference a port's wrapper is compared
// with, answering on standard output the requests of standard input until its input ends. With
// -api c it answers every operation through the C interface (qor.h) alone, so that pellar-diff
// proves the C interface answers as the C++ library does. `program` is the program path as
// invoked; `args` are the arguments after it: none, "-api cpp" or "-api c"; -h prints the usage.
// Returns the exit status.
int RunWrapper(std::string_view program, std::span<const std::string_view> args);

}  // namespace pellar::diff
