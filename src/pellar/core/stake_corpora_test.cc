/*
 * Pins the rows of both generators to literal numbers, comparing them as encoded JSON text. The
 * encoder puts the keys in alphabetical order, so the expected text begins with half_floor
 * although the rows are built with total first.
 */
#include "pellar/core/stake_corpora.h"

#include <gtest/gtest.h>

#include "pellar/json.h"

namespace pellar {
namespace {

TEST(StakeCorporaTest, StakeFloorFileAtTheEdges) {
  const std::vector<Row> rows = stakeFloors();
  ASSERT_EQ(rows.size(), 22u);
  const std::string file = EncodeRows(rows);
  EXPECT_TRUE(file.starts_with(
      "[\n  {\n    \"half_floor\": 0,\n    \"total\": 0,\n    \"two_thirds_floor\": 0\n  },\n"));
  // For 2^62 + 1 the half is 2^61 and two thirds is 3074457345618258603, both rounded down.
  EXPECT_NE(file.find("    \"half_floor\": 2305843009213693952,\n"
                      "    \"total\": 4611686018427387905,\n"
                      "    \"two_thirds_floor\": 3074457345618258603\n"),
            std::string::npos);
  EXPECT_NE(file.find("    \"half_floor\": 9223372036854775806,\n"
                      "    \"total\": 18446744073709551613,\n"
                      "    \"two_thirds_floor\": 12297829382473034408\n"),
            std::string::npos);
  EXPECT_TRUE(
      file.ends_with("    \"half_floor\": 9223372036854775807,\n"
                     "    \"total\": 18446744073709551615,\n"
                     "    \"two_thirds_floor\": 12297829382473034410\n  }\n]\n"));
}

TEST(StakeCorporaTest, CommitteeRows) {
  const std::vector<Row> rows = committees();
  ASSERT_EQ(rows.size(), 18u);
  struct Want {
    std::size_t index;
    std::int64_t n, quorum, floor, supermajority, alpha;
  };
  // index is the row's place in committees(). In these rows the quorum is n / 2 rounded down plus
  // 1, the floor is that quorum capped at 3, the supermajority is 2n / 3 rounded down plus 1, and
  // alpha is 69 percent of n rounded up: n = 22 gives 12, 3, 15 and 16.
  const Want wants[] = {
      {0, 0, 1, 1, 1, 0},       {1, 1, 1, 1, 1, 1},           {3, 3, 2, 2, 3, 3},
      {4, 4, 3, 3, 3, 3},       {10, 10, 6, 3, 7, 7},         {15, 22, 12, 3, 15, 16},
      {16, 100, 51, 3, 67, 69}, {17, 1000, 501, 3, 667, 690},
  };
  for (const Want& w : wants) {
    const Row want{{"n", w.n},
                   {"vesk_quorum", w.quorum},
                   {"vesk_signer_floor", w.floor},
                   {"equal_stake_supermajority", w.supermajority},
                   {"alpha_for_k", w.alpha}};
    EXPECT_EQ(EncodeRows({rows[w.index]}), EncodeRows({want})) << w.n;
  }
}

}  // namespace
}  // namespace pellar
