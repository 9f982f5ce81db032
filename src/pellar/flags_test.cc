#include "pellar/flags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pellar/version.h"

namespace pellar {
namespace {

constexpr std::string_view kUsage =
    "Usage of p:\n"
    "  p [-a N] [-b N]\n"
    "  -a string\n"
    "    \ta number (default \"0\")\n"
    "  -b string\n"
    "    \tanother number";

bool Digits(std::string_view v) { return v.find_first_not_of("0123456789") == std::string::npos; }

// Values are converted once the whole command line is read, each flag's last value or its
// fallback, and the conversions and checks run in the order they were declared: the first refusal
// is the error, whatever the order of the arguments.
TEST(FlagsTest, ConversionsAndChecksRunInDeclarationOrder) {
  struct Case {
    std::vector<std::string_view> args;
    std::string first_line;  // empty: accepted
    std::string a = "0";     // the text a's conversion took
    int status = 2;
  };
  const Case cases[] = {
      {{}, ""},
      {{"-a", "7", "-b="}, "", "7"},
      {{"-b", "x", "-a", "x"}, "invalid value \"x\" for flag -a: not a number"},
      {{"-a", "x", "-a", "1", "-b", "x"}, "invalid value \"x\" for flag -b"},
      {{"-b", "x", "word"}, "unexpected word"},  // the check is declared before -b
      {{"-a", "x", "-h"}, "", "", 0},            // the usage, asked for before any conversion
  };
  for (const Case& c : cases) {
    std::string a;
    Flags flags("p", "[-a N] [-b N]");
    flags.Value(
        "a", "0", "a number",
        [&](std::string_view v) {
          a = v;
          return Digits(v);
        },
        "not a number");
    flags.Check([&] { return flags.Operands().empty() ? "" : "unexpected word"; });
    flags.Value("b", "", "another number", Digits);
    const auto exit = flags.Parse(c.args);
    if (c.first_line.empty() && c.status != 0) {
      EXPECT_FALSE(exit.has_value()) << exit->message;
      EXPECT_EQ(a, c.a);
      continue;
    }
    ASSERT_TRUE(exit.has_value()) << c.first_line;
    EXPECT_EQ(exit->status, c.status);
    EXPECT_EQ(exit->message, c.first_line.empty() ? std::string(kUsage)
                                                  : c.first_line + "\n" + std::string(kUsage));
  }
}

// -version, like -h, ends the parse where it stands: flags before it are read, none after it.
TEST(FlagsTest, VersionIsTheProgramsNameAndVersionOnStandardOutput) {
  std::string v = " ";
  v += kVersion;
  struct Case {
    std::string_view program;
    std::vector<std::string_view> args;
    std::string message;  // the whole version line, or an error's first line
    int status;
  };
  const Case cases[] = {
      {"p", {"-version"}, "p" + v, 0},
      {"./build/default/pellar-check", {"--version"}, "pellar-check" + v, 0},
      {"/usr/bin/pellar", {"-a", "1", "-version=x", "-bogus"}, "pellar" + v, 0},
      {"p", {"-bogus", "-version"}, "flag provided but not defined: -bogus", 2},
  };
  for (const Case& c : cases) {
    std::string a;
    Flags flags(c.program);
    flags.Text("a", &a, "a number");
    const auto exit = flags.Parse(c.args);
    ASSERT_TRUE(exit.has_value()) << c.message;
    EXPECT_EQ(exit->status, c.status) << c.message;
    EXPECT_EQ(exit->on_stdout, c.status == 0) << c.message;
    EXPECT_EQ(c.status == 0 ? exit->message : exit->message.substr(0, exit->message.find('\n')),
              c.message);
  }
}

}  // namespace
}  // namespace pellar
