/*
 * Checks how ParseOptions reads the pellar-check command line: which spellings set the options,
 * and which message and status a bad line or a request for help gives. Accepted lines are compared
 * option by option; the others go through ExpectExits together with the usage text.
 */
#include <gtest/gtest.h>

#include <vector>

#include "pellar/check/program.h"
#include "testing/exits.h"

namespace pellar::check {
namespace {

// A boolean flag shows neither a value type nor a default, unlike -suite.
constexpr std::string_view kCheckUsage =
    "Usage of pellar-check:\n"
    "  pellar-check [-json] [-suite core|extended] DIR\n"
    "  -json\n"
    "    \tprint the findings as one JSON document\n"
    "  -suite string\n"
    "    \tthe files the directory holds: core or extended (default \"core\")";

TEST(CheckOptionsTest, BooleanFlagAndOneDirectory) {
  struct Case {
    std::vector<std::string_view> args;
    bool json;
    std::string_view dir;
    Suite suite = Suite::kCore;
  };
  // The last setting of a flag wins, so "-json" then "-json=F" gives false. A bare "-json" does
  // not take the next argument as its value, which leaves "d" as the operand, and a dash alone is
  // an operand too.
  const Case cases[] = {
      {{"d"}, false, "d"},
      {{"-json", "d"}, true, "d"},
      {{"--json", "d"}, true, "d"},
      {{"-json=true", "d"}, true, "d"},
      {{"-json=0", "d"}, false, "d"},
      {{"-json", "-json=F", "d"}, false, "d"},
      {{"-json", "--", "-d"}, true, "-d"},  // after "--" a dash begins an operand
      {{"-"}, false, "-"},
      {{"-suite", "extended", "d"}, false, "d", Suite::kExtended},
  };
  for (const Case& c : cases) {
    const auto got = ParseOptions("pellar-check", c.args);
    // Stops the test on an Exit, since std::get below would throw.
    ASSERT_TRUE(std::holds_alternative<Options>(got)) << c.args.size() << " " << c.dir;
    EXPECT_EQ(std::get<Options>(got).json, c.json) << c.dir;
    EXPECT_EQ(std::get<Options>(got).dir, c.dir);
    EXPECT_EQ(std::get<Options>(got).suite, c.suite) << c.dir;
  }
}

TEST(CheckOptionsTest, HelpAndErrors) {
  // Each case is the arguments, the error line and the status; help has no error line and status
  // 0.
  const qor::testing::ExitCase cases[] = {
      {{"-h"}, "", 0},
      {{}, "expected one directory, got 0 arguments", 2},
      {{"a", "b"}, "expected one directory, got 2 arguments", 2},
      {{"-suite", "all"}, "expected one directory, got 0 arguments", 2},  // before the suite
      {{"d", "-json"}, "expected one directory, got 2 arguments", 2},     // flags come first
      {{"-json=yes", "d"}, "invalid boolean value \"yes\" for -json: parse error", 2},
      {{"-out", "d"}, "flag provided but not defined: -out", 2},
      {{"-suite", "all", "d"},
       "invalid value \"all\" for flag -suite: unknown suite (want core or extended)",
       2},
  };
  qor::testing::ExpectExits([](const auto& args) { return ParseOptions("pellar-check", args); },
                            cases, kCheckUsage);
}

}  // namespace
}  // namespace pellar::check
