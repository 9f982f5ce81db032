// The operations of ops.h answered through the C interface (qor.h) alone: the same keys, answers
// and refusals as Run, the error text taken from qor_error_text and the sentinel's name from
// qor_status_name. Requests are read and checked as Run reads them (CheckRequest); every answer
// comes from qor_ calls, in the operation's own body through qor.h (Operation::through_c, beside
// its other parts in its family's file). The C interface's own failures (a bad argument, memory)
// are no answer of the library: they come back as an error, as a malformed request does.
#pragma once

#include <string_view>

#include "pellar/json.h"
#include "qor/errors/error.h"

namespace pellar::cases {

[[nodiscard]] qor::errors::Result<Row> RunThroughC(std::string_view op, const Row& inputs);

}  // namespace pellar::cases
