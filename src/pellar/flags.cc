#include "pellar/cli.h"

#include <array>
#include <charconv>

namespace pellar {

namespace {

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
    if (v == t) return out = true;
  }
  for (const std::string_view f : {"0", "f", "F", "false", "FALSE", "False"}) {
    if (v == f) return !(out = false);
  }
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

std::variant<ParsedFlags, Exit> parseFlags(std::string_view program, std::string_view synopsis,
                                           std::span<const Flag> flags,
                                           std::span<const std::string_view> args) {
  const auto failure = [&](std::string line) {
    return Exit{std::move(line) + "\n" + usage(program, synopsis, flags), 2};
  };
  ParsedFlags parsed;
  for (const Flag& flag : flags) parsed.values.emplace_back(flag.boolean ? "false" : flag.fallback);
  std::size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg.size() < 2 || arg[0] != '-') break;
    if (arg == "--") {
      ++i;
      break;
    }
    const std::size_t dashes = arg[1] == '-' ? 2 : 1;
    std::string_view name = arg.substr(dashes);
    if (name.empty() || name[0] == '-' || name[0] == '=') {
      return failure("bad flag syntax: " + std::string(arg));
    }
    std::string_view value;
    const std::size_t eq = name.find('=');
    const bool has_value = eq != std::string_view::npos;
    if (has_value) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    std::size_t f = 0;
    while (f < flags.size() && flags[f].name != name) ++f;
    if (f == flags.size()) {
      if (name == "h" || name == "help") return Exit{usage(program, synopsis, flags), 0};
      return failure("flag provided but not defined: -" + std::string(name));
    }
    if (flags[f].boolean) {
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
      value = args[++i];
    }
    parsed.values[f] = std::string(value);
  }
  parsed.operands.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  return parsed;
}

std::variant<Options, Exit> parseCommandLine(std::string_view program,
                                             std::span<const std::string_view> args) {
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
  if (flags.operands.size() != 1) {
    const std::string line =
        "expected one directory, got " + std::to_string(flags.operands.size()) + " arguments";
    return Exit{line + "\n" + usage(program, kSynopsis, kFlags), 2};
  }
  auto suite = parseSuite(program, kSynopsis, kFlags, flags.values[1]);
  if (auto* exit = std::get_if<Exit>(&suite)) return std::move(*exit);
  return CheckOptions{flags.values[0] == "true", std::string(flags.operands[0]),
                      std::get<Suite>(suite)};
}

std::optional<std::chrono::nanoseconds> parseDuration(std::string_view text) {
  if (text == "0") return std::chrono::nanoseconds(0);
  if (text.empty()) return std::nullopt;
  static constexpr std::pair<std::string_view, double> kUnits[] = {
      {"ns", 1},  {"us", 1e3}, {"\u00b5s", 1e3}, {"ms", 1e6},
      {"s", 1e9}, {"m", 60e9}, {"h", 3600e9}};
  double total = 0;
  while (!text.empty()) {
    std::size_t n = 0;
    while (n < text.size() && ((text[n] >= '0' && text[n] <= '9') || text[n] == '.')) ++n;
    double number = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + n, number);
    if (n == 0 || ec != std::errc() || end != text.data() + n) return std::nullopt;
    text.remove_prefix(n);
    std::size_t u = 0;
    while (u < text.size() && !(text[u] >= '0' && text[u] <= '9') && text[u] != '.') ++u;
    const std::string_view unit = text.substr(0, u);
    text.remove_prefix(u);
    bool known = false;
    for (const auto& [name, scale] : kUnits) {
      if (unit == name) {
        total += number * scale;
        known = true;
      }
    }
    if (!known) return std::nullopt;
  }
  if (total > 9.2e18) return std::nullopt;
  return std::chrono::nanoseconds(static_cast<std::int64_t>(total));
}

std::variant<DiffOptions, Exit> parseDiffCommandLine(std::string_view program,
                                                     std::span<const std::string_view> args) {
  static constexpr std::array<Flag, 9> kFlags{{
      {"wrapper", false, "the wrapper program and its arguments, split into words as a shell would",
       ""},
      {"seed", false, "seed of the random cases", "1"},
      {"n", false, "cases to send, the catalogue's first (default 5000 without -time)", ""},
      {"time", false, "send cases for this long, the catalogue's first (such as 30s or 2m)", ""},
      {"ops", false, "only these operations, comma-separated", ""},
      {"timeout", false, "longest wait for one reply", "10s"},
      {"errors", false, "compare refusals by exact text or by sentinel only: text or sentinel",
       "text"},
      {"json", false, "also write the disagreements to this JSON file", ""},
      {"replay", false, "send the cases saved in this -json file instead", ""},
  }};
  static constexpr std::string_view kSynopsis = "-wrapper 'COMMAND ARGS' [flags]";
  auto parsed = parseFlags(program, kSynopsis, kFlags, args);
  if (auto* exit = std::get_if<Exit>(&parsed)) return std::move(*exit);
  const std::vector<std::string>& v = std::get<ParsedFlags>(parsed).values;
  const auto bad = [&](std::string line) {
    return Exit{std::move(line) + "\n" + usage(program, kSynopsis, kFlags), 2};
  };
  const auto invalid = [&](std::string_view flag, const std::string& value) {
    return bad("invalid value \"" + value + "\" for flag -" + std::string(flag));
  };
  const auto number = [](const std::string& text, std::uint64_t& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
  };
  DiffOptions o;
  o.wrapper = v[0];
  if (o.wrapper.empty()) return bad("-wrapper is required");
  if (!number(v[1], o.seed)) return invalid("seed", v[1]);
  if (!v[2].empty()) {
    std::uint64_t n = 0;
    if (!number(v[2], n)) return invalid("n", v[2]);
    o.cases = n;
  }
  if (!v[3].empty()) {
    o.time = parseDuration(v[3]);
    if (!o.time) return invalid("time", v[3]);
  }
  if (v[2].empty() && !o.time) o.cases = kDefaultDiffCases;
  for (std::size_t start = 0; start < v[4].size();) {
    const std::size_t comma = std::min(v[4].find(',', start), v[4].size());
    if (comma > start) o.ops.push_back(v[4].substr(start, comma - start));
    start = comma + 1;
  }
  const auto timeout = parseDuration(v[5]);
  if (!timeout || *timeout <= std::chrono::nanoseconds(0)) return invalid("timeout", v[5]);
  o.timeout = *timeout;
  if (v[6] != "text" && v[6] != "sentinel") return invalid("errors", v[6]);
  o.sentinel_errors = v[6] == "sentinel";
  o.json = v[7];
  o.replay = v[8];
  if (!std::get<ParsedFlags>(parsed).operands.empty()) {
    return bad("unexpected argument " + std::string(std::get<ParsedFlags>(parsed).operands[0]));
  }
  return o;
}

}  // namespace pellar
