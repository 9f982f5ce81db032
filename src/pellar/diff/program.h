// pellar-diff runs a wrapper over another implementation of the engine, sends it case after case
// (the catalogue, then seeded random cases, or the cases of a -replay file), compares every
// answer with this library's, and shows the smallest case of each disagreement. Status 0 when
// everything agrees, 1 on a disagreement, 2 for a bad command line, a wrapper that failed, or a
// run that sent no case.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pellar/flags.h"

namespace pellar::diff {

// A duration in Go's form: a sequence of decimal numbers, each with an optional fraction and a
// unit ("ns", "us", "\u00b5s", "ms", "s", "m", "h"), such as "300ms", "1.5s" or "1m30s"; "0" alone
// is zero. Nothing else is accepted, and nothing negative.
std::optional<std::chrono::nanoseconds> ParseDuration(std::string_view text);

// Cases sent when neither -n nor -time is given: the catalogue, then random cases up to this.
inline constexpr std::uint64_t kDefaultCases = 5000;

// pellar-diff -wrapper 'COMMAND ARGS' [flags]. `cases` is empty when -time alone bounds the run;
// -n 0 sends no case.
struct Options {
  std::string wrapper;
  std::uint64_t seed = 1;
  std::optional<std::uint64_t> cases;
  std::optional<std::chrono::nanoseconds> time;
  std::vector<std::string> ops;  // empty: every operation
  std::chrono::nanoseconds timeout = std::chrono::seconds(10);
  bool sentinel_errors = false;  // -errors sentinel
  std::string json, replay;
  // On a standard error that is not a terminal, a progress line this often; zero for none.
  std::chrono::nanoseconds progress = std::chrono::minutes(1);
};

// `program` is the program path as invoked; `args` are the arguments after it.
std::variant<Options, Exit> ParseOptions(std::string_view program,
                                         std::span<const std::string_view> args);

// The whole program: its exit status. It reads the command line into a plan, runs the plan
// against the wrapper and reports what the run found, three steps of program.cc. A bad command
// line stops the process with Fatal.
int Run(std::string_view program, std::span<const std::string_view> args);

}  // namespace pellar::diff
