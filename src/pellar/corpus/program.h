// pellar: writes the conformance corpus of the consensus engine's certificate core into the
// directory given by -out (default "vectors"), which must exist: the six core files, or with
// -suite extended the extended suite and its manifest.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "pellar/corpus/suites.h"
#include "pellar/flags.h"

namespace pellar {

inline constexpr std::string_view kDefaultOut = "vectors";

// Two text flags, out and suite; operands are ignored.
struct Options {
  std::string out{kDefaultOut};
  Suite suite = Suite::kCore;
};

// `program` is the program path as invoked; `args` are the arguments after it.
std::variant<Options, Exit> ParseOptions(std::string_view program,
                                         std::span<const std::string_view> args);

// The whole program: the exit status, 0 when the corpus is written. Any failure stops the process
// with Fatal: a built-in record that fails its start-up check (before the command line is read),
// a bad command line, a file that cannot be written.
int Run(std::string_view program, std::span<const std::string_view> args);

}  // namespace pellar
