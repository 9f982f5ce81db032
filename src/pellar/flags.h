// The command-line flag engine of the programs, in Go's flag conventions: a flag is written with
// one or two dashes; a text flag takes its value after "=" or as the next argument (taken whatever
// it looks like); a boolean flag is true when named alone and takes a value only after "="
// (1, 0, t, f, true, false, in any of Go's spellings). Parsing stops at the first argument that
// does not begin with a dash, is a dash alone, or is "--"; the arguments from there on are the
// program's operands. -h and -help ask for the usage; -version asks for the version line, the
// program's name (the last part of its path) and pellar's version ("pellar-check 0.1.0"). A flag
// given more than once takes its last value.
//
// A program declares its flags, each bound to a field of its options, then parses. The engine
// knows nothing of any program.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pellar {

// What to do instead of running: print `message` and a line feed on standard error, or on standard
// output for the version, and exit with `status` (0 after -h, -help or -version, 2 for a bad
// command line).
struct Exit {
  std::string message;
  int status;
  bool on_stdout = false;  // the version line
};

// A program's command line as main receives it: the path it was invoked by (`fallback` when argv
// is empty) and the arguments after it.
struct CommandLine {
  CommandLine(int argc, char** argv, std::string_view fallback);
  std::string_view program;
  std::vector<std::string_view> args;
};

// Ends a run that did not start: the usage or version asked for is printed and the status, 0, is
// returned; a bad command line stops the process with Fatal.
int Leave(const Exit& exit);

class Flags {
 public:
  // `synopsis`, when not empty, is printed under "Usage of PROGRAM:" as "  PROGRAM SYNOPSIS".
  explicit Flags(std::string_view program, std::string_view synopsis = {});
  // The declarations keep the address of the engine.
  Flags(const Flags&) = delete;
  Flags& operator=(const Flags&) = delete;

  // A text flag that sets `*field`. The field's value when declared is the default, shown in the
  // usage when not empty.
  void Text(std::string_view name, std::string* field, std::string_view help);

  // A boolean flag that sets `*field`.
  void Bool(std::string_view name, bool* field, std::string_view help);

  // A text flag the program converts: `parse` is given the flag's last value, or `fallback` when
  // the flag is not given (shown in the usage when not empty), and returns false to refuse it:
  // "invalid value "TEXT" for flag -NAME", followed by ": REASON" when `reason` is not empty.
  void Value(std::string_view name, std::string_view fallback, std::string_view help,
             std::function<bool(std::string_view)> parse, std::string_view reason = {});

  // A condition on the whole command line, such as a flag that must be given or the number of
  // operands: `check` returns the error line, or an empty text when the command line passes.
  void Check(std::function<std::string()> check);

  // Reads the flags of `args`, the arguments after the program path, then runs the text flags'
  // parses and the Checks in the order they were declared. The usage, or the first error followed
  // by the usage, is the Exit; nullopt when the program may run.
  std::optional<Exit> Parse(std::span<const std::string_view> args);

  // The arguments after the flags, once parsed.
  std::span<const std::string_view> Operands() const { return operands_; }

 private:
  struct Flag {
    std::string_view name, help;
    std::string value;  // a text flag's last value, its default until one is given
    bool shown;         // whether the usage shows the default
    bool* boolean;      // a boolean flag's field; nullptr for a text flag
  };

  std::string Usage() const;

  std::string_view program_, synopsis_;
  std::vector<Flag> flags_;
  // The text flags' parses and the Checks, in declaration order: each gives an error line or "".
  std::vector<std::function<std::string()>> steps_;
  std::vector<std::string_view> operands_;
};

}  // namespace pellar
