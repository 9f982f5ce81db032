/*
 * Computes a strict majority by integer halving, and a signer floor from it.
 */
#include "qor/consensus/engine/chain/quorum.h"

#include <algorithm>

namespace qor::chain {

std::int64_t VeskQuorum(std::int64_t n) { return n <= 0 ? 1 : n / 2 + 1; }

// n = 3 gives 2; from n = 4 on it stays 3.
std::int64_t VeskSignerFloor(std::int64_t n) { return std::min<std::int64_t>(VeskQuorum(n), 3); }

}  // namespace qor::chain
