// The command line: arguments are the input split at zero bytes. Any arguments give either
// options or an exit with status 0 (the usage) or 2 (a message, then the usage).
#include <string>
#include <variant>
#include <vector>

#include "check.h"
#include "pellar/corpus/program.h"

using pellar::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string_view> args = pellar::fuzz::Arguments(data, size);
  const auto parsed = pellar::ParseOptions("pellar", args);
  if (const auto* exit = std::get_if<pellar::Exit>(&parsed)) {
    pellar::fuzz::CheckExit(exit->status, exit->message, "pellar");
  }
  return 0;
}
