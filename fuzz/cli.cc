// The command line: arguments are the input split at zero bytes. Any arguments give either
// options or an exit with status 0 (the usage) or 2 (a message, then the usage).
#include <string>
#include <variant>
#include <vector>

#include "check.h"
#include "pellar/corpus/program.h"

using pellar::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string_view> args;
  std::string_view rest = pellar::fuzz::Text(data, size);
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\0'), rest.size());
    args.push_back(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  const auto parsed = pellar::parseOptions("pellar", args);
  if (const auto* exit = std::get_if<pellar::Exit>(&parsed)) {
    const std::string usage = "Usage of pellar:\n";
    Check(exit->status == 0 || exit->status == 2, "cli: exit status 0 or 2");
    Check(exit->status == 0 ? exit->message.starts_with(usage)
                            : exit->message.find("\n" + usage) != std::string::npos,
          "cli: an exit shows the usage");
  }
  return 0;
}
