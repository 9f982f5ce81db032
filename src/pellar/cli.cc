/*
 * Parses command lines against small tables of flags and builds the usage text from the same
 * tables. parseFlags does the shared work and returns the values in table order, so the two entry
 * points read them by index and then resolve the suite's name. Nothing is printed here: a refusal
 * travels back as an Exit with status 2 and a help request as one with status 0, both carrying the
 * usage text.
 */
#include "pellar/cli.h"

#include <array>

namespace pellar {

namespace {

// The text has no final line feed. An empty synopsis drops the synopsis line altogether, and a
// default is shown only when the flag has a fallback that is not empty.
std::string usage(std::string_view program, std::string_view synopsis,
                  std::span<const Flag> flags) {
  std::string text = "Usage of ";
  text += program;
  text += ":";
  if (!synopsis.empty()) {
    text += "\n  ";
    text += program;
    text += " ";
    text += synopsis;
  }
  for (const Flag& flag : flags) {
    text += "\n  -";
    text += flag.name;
    if (!flag.boolean) text += " string";
    text += "\n    \t";
    text += flag.help;
    if (!flag.fallback.empty()) {
      text += " (default \"";
      text += flag.fallback;
      text += "\")";
    }
  }
  return text;
}

// Go's spellings of a boolean value.
bool parseBool(std::string_view v, bool& out) {
  for (const std::string_view t : {"1", "t", "T", "true", "TRUE", "True"}) {
    // The assignment is also the result: it stores true and reports success.
    if (v == t) return out = true;
  }
  for (const std::string_view f : {"0", "f", "F", "false", "FALSE", "False"}) {
    // Stores false, then negates it so that the function still reports success.
    if (v == f) return !(out = false);
  }
  // An unknown spelling leaves out untouched.
  return false;
}

constexpr std::string_view kSuiteHelp = "the files to write: core or extended";
constexpr std::string_view kCheckSuiteHelp = "the files the directory holds: core or extended";

// The suite named `name`, or the bad command line that names it.
std::variant<Suite, Exit> parseSuite(std::string_view program, std::string_view synopsis,
                                     std::span<const Flag> flags, std::string_view name) {
  if (name == "core") return Suite::kCore;
  if (name == "extended") return Suite::kExtended;
  return Exit{"invalid value \"" + std::string(name) +
                  "\" for flag -suite: unknown suite (want core or extended)\n" +
                  usage(program, synopsis, flags),
              2};
}

}  // namespace

// Values are kept as text, one for each entry of flags at the same index; when a flag is repeated,
// the last value stands.
std::variant<ParsedFlags, Exit> parseFlags(std::string_view program, std::string_view synopsis,
                                           std::span<const Flag> flags,
                                           std::span<const std::string_view> args) {
  const auto failure = [&](std::string line) {
    return Exit{std::move(line) + "\n" + usage(program, synopsis, flags), 2};
  };
  ParsedFlags parsed;
  // Booleans start as "false" whatever their fallback says, and the rest start at their fallback.
  for (const Flag& flag : flags) parsed.values.emplace_back(flag.boolean ? "false" : flag.fallback);
  std::size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // An empty argument, a lone "-" or a word without a dash ends the flags, and i stays on it so
    // that it becomes the first operand.
    if (arg.size() < 2 || arg[0] != '-') break;
    if (arg == "--") {
      // Steps over "--" itself, which is not an operand.
      ++i;
      break;
    }
    const std::size_t dashes = arg[1] == '-' ? 2 : 1;
    std::string_view name = arg.substr(dashes);
    // At most two dashes are stripped, so "---out" leaves "-out" and is refused here, as is "-=x".
    if (name.empty() || name[0] == '-' || name[0] == '=') {
      return failure("bad flag syntax: " + std::string(arg));
    }
    std::string_view value;
    // Only the first "=" splits: "-out=a=b" gives the name "out" and the value "a=b", and "-out="
    // gives an empty value without reading the next argument.
    const std::size_t eq = name.find('=');
    const bool has_value = eq != std::string_view::npos;
    if (has_value) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    std::size_t f = 0;
    while (f < flags.size() && flags[f].name != name) ++f;
    if (f == flags.size()) {
      // Looked at only after the table, so a table that defined "h" or "help" would take
      // precedence.
      if (name == "h" || name == "help") return Exit{usage(program, synopsis, flags), 0};
      return failure("flag provided but not defined: -" + std::string(name));
    }
    if (flags[f].boolean) {
      // A bare boolean flag means true; turning it off needs the "=" form.
      bool b = true;
      if (has_value && !parseBool(value, b)) {
        return failure("invalid boolean value \"" + std::string(value) + "\" for -" +
                       std::string(name) + ": parse error");
      }
      parsed.values[f] = b ? "true" : "false";
      continue;
    }
    if (!has_value) {
      if (i + 1 == args.size()) {
        return failure("flag needs an argument: -" + std::string(name));
      }
      // The next argument is taken whatever it looks like, so "-out -suite" sets out to "-suite".
      value = args[++i];
    }
    parsed.values[f] = std::string(value);
  }
  // When the loop used up the arguments, i equals args.size() and the list is empty.
  parsed.operands.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  return parsed;
}

std::variant<Options, Exit> parseCommandLine(std::string_view program,
                                             std::span<const std::string_view> args) {
  // The order matters: values[0] is out and values[1] is suite below.
  static constexpr std::array<Flag, 2> kFlags{
      {{"out", false, "directory the corpus is written to", kDefaultOut},
       {"suite", false, kSuiteHelp, "core"}}};
  auto parsed = parseFlags(program, "", kFlags, args);
  if (auto* exit = std::get_if<Exit>(&parsed)) return std::move(*exit);
  ParsedFlags& flags = std::get<ParsedFlags>(parsed);
  auto suite = parseSuite(program, "", kFlags, flags.values[1]);
  if (auto* exit = std::get_if<Exit>(&suite)) return std::move(*exit);
  return Options{std::move(flags.values[0]), std::get<Suite>(suite)};
}

std::variant<CheckOptions, Exit> parseCheckCommandLine(std::string_view program,
                                                       std::span<const std::string_view> args) {
  static constexpr std::array<Flag, 2> kFlags{
      {{"json", true, "print the findings as one JSON document", ""},
       {"suite", false, kCheckSuiteHelp, "core"}}};
  static constexpr std::string_view kSynopsis = "[-json] [-suite core|extended] DIR";
  auto parsed = parseFlags(program, kSynopsis, kFlags, args);
  if (auto* exit = std::get_if<Exit>(&parsed)) return std::move(*exit);
  ParsedFlags& flags = std::get<ParsedFlags>(parsed);
  // Tested before the suite's name, so "-suite all" with no directory is refused for the missing
  // operand.
  if (flags.operands.size() != 1) {
    const std::string line = "expected one directory, got " +
                             std::to_string(flags.operands.size()) + " arguments";
    return Exit{line + "\n" + usage(program, kSynopsis, kFlags), 2};
  }
  auto suite = parseSuite(program, kSynopsis, kFlags, flags.values[1]);
  if (auto* exit = std::get_if<Exit>(&suite)) return std::move(*exit);
  // Comparing with "true" is enough, because parseFlags has already turned "1", "T" and the like
  // into that word.
  return CheckOptions{flags.values[0] == "true", std::string(flags.operands[0]),
                      std::get<Suite>(suite)};
}

}  // namespace pellar
