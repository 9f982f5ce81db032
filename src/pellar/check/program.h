// pellar-check compares a corpus directory written by another generator, or by another
// implementation of the engine, with the canonical corpus, which it builds in memory. One line per
// finding and a summary line on standard output (or, with -json, one JSON document); status 0
// when the corpus agrees, 1 when it differs, 2 for a bad command line, a directory or file that
// cannot be read, or a standard output that cannot be written.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "pellar/corpus/suites.h"
#include "pellar/flags.h"

namespace pellar::check {

// pellar-check [-json] [-suite core|extended] DIR: exactly one operand, the candidate corpus
// directory.
struct Options {
  bool json = false;
  std::string dir;
  Suite suite = Suite::kCore;
};

// `program` is the program path as invoked; `args` are the arguments after it.
std::variant<Options, Exit> ParseOptions(std::string_view program,
                                         std::span<const std::string_view> args);

// The whole program: its exit status; status 2 stops the process with Fatal.
int Run(std::string_view program, std::span<const std::string_view> args);

}  // namespace pellar::check
