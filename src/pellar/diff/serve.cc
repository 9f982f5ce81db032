/*
 * Runs the answering end of the protocol as a loop over two descriptors. RunWrapper picks the
 * interface that answers and hands it to Serve, which gathers bytes into lines, passes each line
 * to AnswerLine and writes the replies in request order. An operation's refusal travels as an
 * ordinary reply, while an error from AnswerLine ends the loop with status 2.
 */
#include "pellar/diff/serve.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "pellar/cases/ops.h"
#include "pellar/diff/protocol.h"

namespace pellar::diff {

namespace {

// Returns the exit status, so that callers can report and leave in one statement. The precision in
// the format is needed because a string_view need not end in a null byte.
int Fail(std::string_view why) {
  std::fprintf(stderr, "pellar-wrapper: %.*s\n", static_cast<int>(why.size()), why.data());
  return 2;
}

// write may take part of the data, so the loop goes on with the rest, and a call interrupted by a
// signal is repeated. Empty data succeeds without a call.
bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

qor::errors::Result<std::string> AnswerLine(std::string_view line,
                                            const std::vector<std::string_view>& ops,
                                            const Answer& answer) {
  auto request = ParseRequest(line);
  if (!request) return std::unexpected(request.error());
  // A null operation marks the request for the operation list, so this test must come before the
  // dereference below.
  if (request->op == nullptr) return OperationsReplyLine(ops);
  auto reply = answer(*request->op, request->inputs);
  if (!reply) return std::unexpected(reply.error());
  return ReplyLine(request->id, *request->op, *reply);
}

int Serve(int in, int out, const std::vector<std::string_view>& ops, const Answer& answer) {
  std::string input, replies;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(std::string("read standard input: ") + std::strerror(errno));
    // Bytes left without a line feed are a request cut short, so the end of input counts as clean
    // only with an empty buffer.
    if (n == 0) return input.empty() ? 0 : Fail("the last request has no line feed");
    input.append(buf, static_cast<std::size_t>(n));
    std::size_t start = 0;
    // Takes each whole line: from "ab\ncd" it answers "ab", sets start to 3 and leaves "cd" for
    // the next read.
    for (std::size_t nl; (nl = input.find('\n', start)) != std::string::npos; start = nl + 1) {
      // Points into the input buffer, which therefore must not change until the loop is done.
      const std::string_view line(input.data() + start, nl - start);
      // The replies already made go out before a failure, so the client sees where it happened.
      const auto fail = [&](std::string_view why) {
        WriteAll(out, replies);
        return Fail(std::string(why) + ": " + std::string(line));
      };
      auto reply = AnswerLine(line, ops, answer);
      if (!reply) return fail(reply.error().Text());
      replies += *reply;
      replies.push_back('\n');
    }
    input.erase(0, start);
    // After the erase only an unfinished line remains, so earlier short lines do not count toward
    // the limit. The buffer never exceeds it by more than one read.
    if (input.size() > kMaxLine) {
      WriteAll(out, replies);
      return Fail("a request line over " + std::to_string(kMaxLine) + " bytes");
    }
    // Must happen before the next read, which may block: a client waiting for these replies before
    // it sends more would otherwise wait forever.
    if (!WriteAll(out, replies))
      return Fail(std::string("write standard output: ") + std::strerror(errno));
    replies.clear();
  }
}

int RunWrapper(std::string_view program, std::span<const std::string_view> args) {
  const bool through_c = args.size() == 2 && args[0] == "-api" && args[1] == "c";
  const bool cpp = args.empty() || (args.size() == 2 && args[0] == "-api" && args[1] == "cpp");
  if (!through_c && !cpp) {
    const std::string p(program);
    std::fprintf(stderr,
                 "Usage of %s:\n  %s [-api cpp|c] < requests > replies\n"
                 "Answers pellar-diff's requests with this library's results; see docs/diff.md.\n"
                 "  -api  the interface that answers: cpp, the C++ library (the default), or c,\n"
                 "        the C interface qor.h\n",
                 p.c_str(), p.c_str());
    // Asking for help and misuse print the same usage, on standard error because standard output
    // carries replies; the status tells them apart, 0 against 2.
    const bool help = args.size() == 1 && (args[0] == "-h" || args[0] == "-help");
    return help ? 0 : 2;
  }
  std::vector<std::string_view> ops;
  for (const cases::Operation& op : cases::Operations()) ops.push_back(op.name);
  return Serve(0, 1, ops, [through_c](const cases::Operation& op, const Row& inputs) {
    return through_c ? op.RunThroughC(inputs) : op.Run(inputs);
  });
}

}  // namespace pellar::diff
