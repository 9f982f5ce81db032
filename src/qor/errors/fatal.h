// The one way the process stops on failure.
//
// Fatal flushes everything already printed on standard output (also when it is a pipe), writes
// `message` and a line feed to standard error and exits with status 2. The message is written
// also when the flush fails (SIGPIPE is ignored from then on). Only Must* operations and the
// corpus generator call it; library code returns errors instead.
#pragma once

#include <string_view>

#include "qor/common/export.h"

namespace qor::errors {

[[noreturn]] QOR_EXPORT void Fatal(std::string_view message);

}  // namespace qor::errors
