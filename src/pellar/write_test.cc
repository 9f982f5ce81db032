/*
 * Checks how JoinPath cleans a directory by its text alone, joining every row of one table with
 * the same file name.
 */
#include "pellar/write.h"

#include <gtest/gtest.h>

namespace pellar {
namespace {

TEST(JoinPathTest, JoinsAndCleansLexically) {
  struct Case {
    std::string_view dir, want;
  };
  // In "a/b/../../.." two ".." cancel b and a and the third stays; directly under "/" it vanishes.
  const Case cases[] = {
      {"", "f.json"},
      {"vectors", "vectors/f.json"},
      {"vectors/", "vectors/f.json"},
      {"a//b///", "a/b/f.json"},
      {"./a/./b/.", "a/b/f.json"},
      {"a/../b", "b/f.json"},
      {"a/b/../../..", "../f.json"},
      {"../../x", "../../x/f.json"},
      {"/", "/f.json"},
      {"/..", "/f.json"},
      {"/tmp/../tmp//v/", "/tmp/v/f.json"},
      {".", "f.json"},
  };
  for (const Case& c : cases) EXPECT_EQ(JoinPath(c.dir, "f.json"), c.want) << c.dir;
}

}  // namespace
}  // namespace pellar
