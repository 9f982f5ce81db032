/*
 * Checks the stake and committee thresholds against literal tables and, for two thirds and alpha,
 * against a second integer formula. The stake floors are tried at both ends of the unsigned range,
 * the committee thresholds at both ends of the signed one, with zero and negative sizes between.
 * One table sets supermajority, quorum, signer floor and alpha side by side for the same n, so a
 * change to one rule shows against the others.
 */
#include "qor/consensus/config/stake.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>

#include "qor/consensus/engine/chain/quorum.h"

namespace qor::config {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();

TEST(StakeFloorTest, ExactOverTheWholeRange) {
  struct Case {
    std::uint64_t total, two_thirds, half;
  };
  // Doubling first would break the last rows: for kMax, 2 * total wraps to 2^64 - 2, and a third
  // of that is 6148914691236517204, about half the expected value.
  const Case cases[] = {
      {0, 0, 0},
      {1, 0, 0},
      {2, 1, 1},
      {3, 2, 1},
      {5, 3, 2},
      {4611686018427387905u, 3074457345618258603u, 2305843009213693952u},
      {kMax - 2, 12297829382473034408u, 9223372036854775806u},
      {kMax - 1, 12297829382473034409u, 9223372036854775807u},
      {kMax, 12297829382473034410u, 9223372036854775807u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TwoThirdsStakeFloor(c.total), c.two_thirds) << c.total;
    EXPECT_EQ(HalfStakeFloor(c.total), c.half) << c.total;
  }
  // Against the naive formula wherever it cannot overflow.
  for (std::uint64_t t = 0; t < 100000; t += 7) EXPECT_EQ(TwoThirdsStakeFloor(t), 2 * t / 3);
}

TEST(CommitteeThresholdTest, KnownValues) {
  struct Case {
    std::int64_t n, supermajority, quorum, signer_floor, alpha;
  };
  // kMax64 rounds up to 2^63 when converted to double, which is why its alpha has the same
  // magnitude as that of kMin64.
  const Case cases[] = {
      {kMin64, 1, 1, 1, -6364126705429794816},
      {-1, 1, 1, 1, 0},
      {0, 1, 1, 1, 0},
      {1, 1, 1, 1, 1},
      {2, 2, 2, 2, 2},
      {3, 3, 2, 2, 3},
      {4, 3, 3, 3, 3},
      {6, 5, 4, 3, 5},
      {10, 7, 6, 3, 7},
      {22, 15, 12, 3, 16},
      {100, 67, 51, 3, 69},
      {1000, 667, 501, 3, 690},
      {kMax64, 6148914691236517205, 4611686018427387904, 3, 6364126705429794816},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EqualStakeSupermajorityThreshold(c.n), c.supermajority) << c.n;
    EXPECT_EQ(chain::VeskQuorum(c.n), c.quorum) << c.n;
    EXPECT_EQ(chain::VeskSignerFloor(c.n), c.signer_floor) << c.n;
    EXPECT_EQ(AlphaForK(c.n), c.alpha) << c.n;
  }
}

TEST(CommitteeThresholdTest, AlphaIsTheExactCeilingForRealisticCommittees) {
  // The expected values depend on these exact bits: a factor just above 0.69 could push a whole
  // product such as 100 * 0.69 past 69, and the ceiling to 70.
  static_assert(std::bit_cast<std::uint64_t>(0.69) == 0x3FE6147AE147AE14);
  for (std::int64_t k = 0; k <= 100000; ++k) {
    ASSERT_EQ(AlphaForK(k), (69 * k + 99) / 100) << k;
  }
}

}  // namespace
}  // namespace qor::config
