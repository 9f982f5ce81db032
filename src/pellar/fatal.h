// The one way the programs stop on failure, and the records they cannot run without.
//
// Fatal flushes everything already printed on standard output (also when it is a pipe), writes
// `message` and a line feed to standard error and exits with status 2. The message is written
// also when the flush fails (SIGPIPE is ignored from then on). The library never stops the
// process: it returns its failures, and the programs decide.
#pragma once

#include <string_view>

#include "qor/consensus/config/profiles.h"

namespace pellar {

[[noreturn]] void Fatal(std::string_view message);

// The library's built-in records after their start-up checks. A failing check stops the program
// with the check's text: the programs cannot run without the records.
const qor::config::BuiltinRecords& Builtins();

}  // namespace pellar
