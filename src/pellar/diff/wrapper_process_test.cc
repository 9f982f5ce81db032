/*
 * Checks SplitWords alone, against a table of commands with their expected words and a list of
 * commands it must refuse; no process is started.
 */
#include "pellar/diff/wrapper_process.h"

#include <gtest/gtest.h>

namespace pellar::diff {
namespace {

TEST(SplitWordsTest, SplitsAsAShellWouldWithoutExpanding) {
  struct Case {
    std::string_view in;
    std::vector<std::string> words;
  };
  for (const Case& c : {
           Case{"python3 w.py", {"python3", "w.py"}},
           Case{"  a\t b  ", {"a", "b"}},
           Case{R"(sh -c 'echo "$X"; exit 3')", {"sh", "-c", R"(echo "$X"; exit 3)"}},
           Case{R"(a "b \"c\" \\ \d" e\ f)", {"a", R"(b "c" \ \d)", "e f"}},
           Case{R"(a'b'"c")", {"abc"}},
           Case{"a ''", {"a", ""}},
       }) {
    const auto words = SplitWords(c.in);
    ASSERT_TRUE(words) << c.in;
    EXPECT_EQ(*words, c.words) << c.in;
  }
  // Blank commands, unterminated quotes and empty first words; an empty word is refused only in
  // first place, so "a ''" passes above while "'' x" fails here.
  for (const std::string_view bad : {"", "   ", "a 'b", R"(a "b)", "''", "'' x", R"("")"})
    EXPECT_FALSE(SplitWords(bad)) << bad;
}

}  // namespace
}  // namespace pellar::diff
