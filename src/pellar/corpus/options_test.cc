/*
 * Runs the command-line parser on argument lists and compares either the options it yields or the
 * way it exits. Both tests go through Parse, which fixes the program name, so one usage text
 * serves the whole error table.
 */
#include <gtest/gtest.h>

#include <vector>

#include "pellar/corpus/program.h"
#include "testing/exits.h"

namespace pellar {
namespace {

// The first line repeats the program name that Parse passes, and the defaults shown are those of
// Options, so a change to either must be made here too.
constexpr std::string_view kUsage =
    "Usage of ./pellar:\n"
    "  -out string\n"
    "    \tdirectory the corpus is written to (default \"vectors\")\n"
    "  -suite string\n"
    "    \tthe files to write: core or extended (default \"core\")";

std::variant<Options, Exit> Parse(std::vector<std::string_view> args) {
  return ParseOptions("./pellar", args);
}

TEST(PellarOptionsTest, AcceptedForms) {
  struct Case {
    std::vector<std::string_view> args;
    std::string_view out;
    Suite suite = Suite::kCore;
  };
  // An empty value still counts as a value: -out= and -out followed by an empty argument both
  // replace the default with an empty string.
  const Case cases[] = {
      {{}, "vectors"},
      {{"-suite", "extended"}, "vectors", Suite::kExtended},
      {{"--suite=core", "-out", "d"}, "d", Suite::kCore},
      {{"-out", "d", "-suite=extended"}, "d", Suite::kExtended},
      {{"-out", "d"}, "d"},
      {{"--out", "d"}, "d"},
      {{"-out=d"}, "d"},
      {{"--out=d"}, "d"},
      {{"-out="}, ""},
      {{"-out", ""}, ""},
      {{"-out", "-h"}, "-h"},  // the next argument is the value, whatever it looks like
      {{"-out=a=b"}, "a=b"},
      {{"-out", "a", "-out", "b"}, "b"},   // the last one wins
      {{"word", "-out", "d"}, "vectors"},  // parsing stops at a plain word
      {{"-", "-out", "d"}, "vectors"},     // and at a dash alone
      {{"--", "-out", "d"}, "vectors"},    // and after "--"
      {{"-out", "d", "rest", "-bogus"}, "d"},
  };
  for (const Case& c : cases) {
    const auto got = Parse(c.args);
    ASSERT_TRUE(std::holds_alternative<Options>(got)) << c.args.size();
    EXPECT_EQ(std::get<Options>(got).out, c.out);
    EXPECT_EQ(std::get<Options>(got).suite, c.suite) << c.args.size();
  }
}

TEST(PellarOptionsTest, HelpAndErrors) {
  // Each case holds the arguments, the error text and the exit status: help has no error text and
  // status 0, a bad command line has status 2. An unknown flag is reported with one dash and
  // without its value, while bad syntax is quoted whole. -suite= has an empty value and so fails
  // as an unknown suite; -suite alone lacks its argument.
  const qor::testing::ExitCase cases[] = {
      {{"-h"}, "", 0},
      {{"-help"}, "", 0},
      {{"--help"}, "", 0},
      {{"-h=1"}, "", 0},
      {{"-out", "d", "-h"}, "", 0},
      {{"-x"}, "flag provided but not defined: -x", 2},
      {{"--verbose=1"}, "flag provided but not defined: -verbose", 2},
      {{"-Out", "d"}, "flag provided but not defined: -Out", 2},
      {{"-out"}, "flag needs an argument: -out", 2},
      {{"--out"}, "flag needs an argument: -out", 2},
      {{"---out"}, "bad flag syntax: ---out", 2},
      {{"-=x"}, "bad flag syntax: -=x", 2},
      {{"-suite", "Extended"},
       "invalid value \"Extended\" for flag -suite: unknown suite (want core or extended)",
       2},
      {{"-suite="}, "invalid value \"\" for flag -suite: unknown suite (want core or extended)", 2},
      {{"-suite"}, "flag needs an argument: -suite", 2},
  };
  qor::testing::ExpectExits([](const auto& args) { return Parse(args); }, cases, kUsage);
}

}  // namespace
}  // namespace pellar
