/*
 * Parses a command line in two phases. Declarations fill flags_ and, for text flags and Checks,
 * append a closure to steps_. Parse first walks the arguments, storing text values as raw strings
 * and writing booleans straight to their fields, then sets the operands and runs the steps in
 * order until one returns an error line. Everything must therefore be declared before Parse, and
 * text fields are settled only when it returns nullopt.
 */
#include "pellar/flags.h"

#include <cstdio>

#include "pellar/fatal.h"
#include "pellar/version.h"

namespace pellar {

namespace {

// Go's spellings of a boolean value.
bool ParseBool(std::string_view v, bool& out) {
  for (const std::string_view t : {"1", "t", "T", "true", "TRUE", "True"}) {
    if (v == t) return out = true;
  }
  for (const std::string_view f : {"0", "f", "F", "false", "FALSE", "False"}) {
    // Assigns false to out, yet returns true because the text was recognised.
    if (v == f) return !(out = false);
  }
  return false;
}

}  // namespace

// With argc 0 there is no program path to skip, so args is empty instead of starting past the end.
CommandLine::CommandLine(int argc, char** argv, std::string_view fallback)
    : program(argc > 0 ? argv[0] : fallback), args(argv + (argc > 0 ? 1 : 0), argv + argc) {}

int Leave(const Exit& exit) {
  if (exit.status != 0) Fatal(exit.message);
  std::fprintf(exit.on_stdout ? stdout : stderr, "%s\n", exit.message.c_str());
  return 0;
}

Flags::Flags(std::string_view program, std::string_view synopsis)
    : program_(program), synopsis_(synopsis) {}

void Flags::Text(std::string_view name, std::string* field, std::string_view help) {
  // The closure also runs when the flag is absent, writing the default back into the field.
  Value(name, *field, help, [field](std::string_view v) {
    *field = v;
    return true;
  });
}

void Flags::Bool(std::string_view name, bool* field, std::string_view help) {
  flags_.push_back({name, help, "", false, field});
}

void Flags::Value(std::string_view name, std::string_view fallback, std::string_view help,
                  std::function<bool(std::string_view)> parse, std::string_view reason) {
  // An index, not a pointer, because later declarations can reallocate flags_. The name, help and
  // reason are kept as views, so their text must outlive the engine.
  const std::size_t at = flags_.size();
  flags_.push_back({name, help, std::string(fallback), !fallback.empty(), nullptr});
  steps_.push_back([this, at, parse = std::move(parse), reason] {
    const Flag& flag = flags_[at];
    if (parse(flag.value)) return std::string();
    std::string line = "invalid value \"" + flag.value + "\" for flag -" + std::string(flag.name);
    if (!reason.empty()) line += ": " + std::string(reason);
    return line;
  });
}

void Flags::Check(std::function<std::string()> check) { steps_.push_back(std::move(check)); }

std::string Flags::Usage() const {
  std::string text = "Usage of ";
  text += program_;
  text += ":";
  if (!synopsis_.empty()) {
    text += "\n  ";
    text += program_;
    text += " ";
    text += synopsis_;
  }
  for (const Flag& flag : flags_) {
    text += "\n  -";
    text += flag.name;
    if (flag.boolean == nullptr) text += " string";
    text += "\n    \t";
    text += flag.help;
    if (flag.shown) {
      text += " (default \"";
      text += flag.value;
      text += "\")";
    }
  }
  return text;
}

std::optional<Exit> Flags::Parse(std::span<const std::string_view> args) {
  // The usage shows the defaults: it is made before any value is read.
  const std::string help = Usage();
  const auto bad = [&](const std::string& line) { return Exit{line + "\n" + help, 2}; };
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
    // At most two dashes are stripped: "---x" leaves "-x" and is refused, as are "--=x" and "-=x".
    if (name.empty() || name[0] == '-' || name[0] == '=') {
      return bad("bad flag syntax: " + std::string(arg));
    }
    std::string_view value;
    // Only the first "=" splits, so -a=b=c gives a the value "b=c".
    const std::size_t eq = name.find('=');
    const bool has_value = eq != std::string_view::npos;
    if (has_value) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    Flag* flag = nullptr;
    for (Flag& f : flags_) {
      if (f.name == name) flag = &f;
    }
    if (flag == nullptr) {
      // Reached only when no declared flag matched, so a program can declare its own h, help or
      // version.
      if (name == "h" || name == "help") return Exit{help, 0};
      if (name == "version") {
        // Without a slash rfind gives npos, and adding 1 wraps to 0, which keeps the whole name.
        const std::string_view base = program_.substr(program_.rfind('/') + 1);
        return Exit{std::string(base) + " " + std::string(kVersion), 0, true};
      }
      return bad("flag provided but not defined: -" + std::string(name));
    }
    if (flag->boolean != nullptr) {
      bool b = true;
      if (has_value && !ParseBool(value, b)) {
        return bad("invalid boolean value \"" + std::string(value) + "\" for -" +
                   std::string(name) + ": parse error");
      }
      *flag->boolean = b;
      continue;
    }
    if (!has_value) {
      if (i + 1 == args.size()) return bad("flag needs an argument: -" + std::string(name));
      value = args[++i];
    }
    flag->value = value;
  }
  // Set before the steps run, since a Check may call Operands. These are views into the caller's
  // argument text, which must outlive them.
  operands_.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  for (const auto& step : steps_) {
    if (std::string line = step(); !line.empty()) return bad(line);
  }
  return std::nullopt;
}

}  // namespace pellar
