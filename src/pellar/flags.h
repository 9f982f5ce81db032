// The command lines of pellar and pellar-check, in Go's flag conventions: a flag is written with
// one or two dashes; a text flag takes its value after "=" or as the next argument (taken whatever
// it looks like); a boolean flag is true when named alone and takes a value only after "="
// (1, 0, t, f, true, false, in any of Go's spellings). Parsing stops at the first argument that
// does not begin with a dash, is a dash alone, or is "--"; the arguments from there on are the
// program's operands. -h and -help ask for the usage.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pellar/corpora.h"

namespace pellar {

inline constexpr std::string_view kDefaultOut = "vectors";

// What to do instead of running: print `message` and a line feed on standard error and exit with
// `status` (0 after -h or -help, 2 for a bad command line).
struct Exit {
  std::string message;
  int status;
};

struct Flag {
  std::string_view name;
  bool boolean;  // a boolean flag, else a text flag
  std::string_view help;
  std::string_view fallback;  // a text flag's default, shown in the usage when not empty
};

// A parsed command line: one value per declared flag, in declaration order (a text flag's value,
// or its default; "true" or "false" for a boolean flag), and the operands that follow the flags.
struct ParsedFlags {
  std::vector<std::string> values;
  std::vector<std::string_view> operands;
};

// `synopsis`, when not empty, is printed under "Usage of PROGRAM:" as "  PROGRAM SYNOPSIS".
std::variant<ParsedFlags, Exit> parseFlags(std::string_view program, std::string_view synopsis,
                                           std::span<const Flag> flags,
                                           std::span<const std::string_view> args);

// pellar: two text flags, out and suite (core, the default, or extended); operands are ignored.
// Any other suite is a bad command line: "invalid value "NAME" for flag -suite: unknown suite
// (want core or extended)", the usage, status 2.
struct Options {
  std::string out{kDefaultOut};
  Suite suite = Suite::kCore;
};

// `program` is the program path as invoked; `args` are the arguments after it.
std::variant<Options, Exit> parseCommandLine(std::string_view program,
                                             std::span<const std::string_view> args);

// pellar-check [-json] [-suite core|extended] DIR: exactly one operand, the candidate corpus
// directory.
struct CheckOptions {
  bool json = false;
  std::string dir;
  Suite suite = Suite::kCore;
};

std::variant<CheckOptions, Exit> parseCheckCommandLine(std::string_view program,
                                                       std::span<const std::string_view> args);

// A duration in Go's form: a sequence of decimal numbers, each with an optional fraction and a
// unit ("ns", "us", "\u00b5s", "ms", "s", "m", "h"), such as "300ms", "1.5s" or "1m30s"; "0" alone
// is zero. Nothing else is accepted, and nothing negative.
std::optional<std::chrono::nanoseconds> parseDuration(std::string_view text);

// pellar-diff -wrapper 'COMMAND ARGS' [flags]. `cases` is empty when -time alone bounds the run;
// -n 0 sends no case.
struct DiffOptions {
  std::string wrapper;
  std::uint64_t seed = 1;
  std::optional<std::uint64_t> cases;
  std::optional<std::chrono::nanoseconds> time;
  std::vector<std::string> ops;  // empty: every operation
  std::chrono::nanoseconds timeout = std::chrono::seconds(10);
  bool sentinel_errors = false;  // -errors sentinel
  std::string json, replay;
};

// Cases sent when neither -n nor -time is given: the catalogue, then random cases up to this.
inline constexpr std::uint64_t kDefaultDiffCases = 5000;

std::variant<DiffOptions, Exit> parseDiffCommandLine(std::string_view program,
                                                     std::span<const std::string_view> args);

}  // namespace pellar
