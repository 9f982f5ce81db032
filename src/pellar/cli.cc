#include "pellar/cli.h"

namespace pellar {

namespace {

std::string usage(std::string_view program) {
  std::string text = "Usage of ";
  text += program;
  text += ":\n  -out string\n    \tdirectory the corpus is written to (default \"";
  text += kDefaultOut;
  text += "\")";
  return text;
}

Exit failure(std::string_view program, std::string line) {
  return Exit{std::move(line) + "\n" + usage(program), 2};
}

}  // namespace

std::variant<Options, Exit> parseCommandLine(std::string_view program,
                                             std::span<const std::string_view> args) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg.size() < 2 || arg[0] != '-') break;
    if (arg == "--") break;
    const std::size_t dashes = arg[1] == '-' ? 2 : 1;
    std::string_view name = arg.substr(dashes);
    if (name.empty() || name[0] == '-' || name[0] == '=') {
      return failure(program, "bad flag syntax: " + std::string(arg));
    }
    std::string_view value;
    const std::size_t eq = name.find('=');
    const bool has_value = eq != std::string_view::npos;
    if (has_value) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    if (name != "out") {
      if (name == "h" || name == "help") return Exit{usage(program), 0};
      return failure(program, "flag provided but not defined: -" + std::string(name));
    }
    if (!has_value) {
      if (i + 1 == args.size()) {
        return failure(program, "flag needs an argument: -" + std::string(name));
      }
      value = args[++i];
    }
    options.out = std::string(value);
  }
  return options;
}

}  // namespace pellar
