// The command line: one text option, out, written -out or --out, its value after "=" or as the
// next argument (taken whatever it looks like). Parsing stops at the first argument that does not
// begin with a dash, is a dash alone, or is "--"; the rest is ignored.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace pellar {

inline constexpr std::string_view kDefaultOut = "vectors";

struct Options {
  std::string out{kDefaultOut};
};

// What to do instead of running: print `message` and a line feed on standard error and exit with
// `status` (0 after -h or -help, 2 for a bad command line).
struct Exit {
  std::string message;
  int status;
};

// `program` is the program path as invoked; `args` are the arguments after it.
std::variant<Options, Exit> parseCommandLine(std::string_view program,
                                             std::span<const std::string_view> args);

}  // namespace pellar
