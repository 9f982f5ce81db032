// What every fuzz target uses to state a property: a broken one aborts with its description, which
// libFuzzer reports as a crash and saves the input for.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "pellar/version.h"
#include "qor/common/bytes.h"

namespace pellar::fuzz {

inline void Check(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", property);
  std::abort();
}

inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A command line from fuzz input: the arguments are the input split at zero bytes.
inline std::vector<std::string_view> Arguments(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string_view> args;
  std::string_view rest = Text(data, size);
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\0'), rest.size());
    args.push_back(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return args;
}

// A program's exit instead of a run: status 0 with the usage first, or 2 with a message and then
// the usage.
// An exit is the usage (status 0), the program's name and version (status 0, for -version), or a
// message and then the usage (status 2).
inline void CheckExit(int status, const std::string& message, std::string_view program) {
  const std::string usage = "Usage of " + std::string(program) + ":\n";
  Check(status == 0 || status == 2, "cli: exit status 0 or 2");
  const bool version = message == std::string(program) + " " + std::string(pellar::kVersion);
  Check(status == 0 ? message.starts_with(usage) || version
                    : message.find("\n" + usage) != std::string::npos,
        "cli: an exit shows the usage or the version");
}

inline bool Equal(qor::ByteView bytes, std::string_view text) {
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()) == text;
}

}  // namespace pellar::fuzz
