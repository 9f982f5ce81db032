/*
 * Feeds two fixed lists of inputs to the library's threshold functions and records the answers,
 * one row for each input in list order.
 */
#include "pellar/core/stake_corpora.h"

#include <cstdint>

#include "qor/consensus/config/stake.h"
#include "qor/consensus/engine/chain/quorum.h"

namespace pellar {

std::vector<Row> stakeFloors() {
  // The totals past 2^63 - 1 need the u suffix, as they fit no signed 64-bit type. Twice 2^62 + 1
  // already passes the signed range and twice the last three passes 64 bits, so a plain total * 2
  // / 3 would go wrong there.
  constexpr std::uint64_t totals[] = {
      0,
      1,
      2,
      3,
      4,
      5,
      6,
      7,
      8,
      9,
      10,
      11,
      20,
      21,
      99,
      100,
      101,
      1048576,                // 2^20
      4611686018427387905,    // 2^62 + 1
      18446744073709551613u,  // 2^64 - 3
      18446744073709551614u,  // 2^64 - 2
      18446744073709551615u,  // 2^64 - 1
  };
  std::vector<Row> rows;
  for (const std::uint64_t total : totals) {
    rows.push_back(Row{
        {"total", total},
        {"two_thirds_floor", qor::config::TwoThirdsStakeFloor(total)},
        {"half_floor", qor::config::HalfStakeFloor(total)},
    });
  }
  return rows;
}

std::vector<Row> committees() {
  constexpr std::int64_t ns[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 20, 21, 22, 100, 1000};
  std::vector<Row> rows;
  for (const std::int64_t n : ns) {
    rows.push_back(Row{
        {"n", n},
        {"vesk_quorum", qor::chain::VeskQuorum(n)},
        {"vesk_signer_floor", qor::chain::VeskSignerFloor(n)},
        {"equal_stake_supermajority", qor::config::EqualStakeSupermajorityThreshold(n)},
        {"alpha_for_k", qor::config::AlphaForK(n)},
    });
  }
  return rows;
}

}  // namespace pellar
