// Stake and committee thresholds of the consensus configuration, exact over their whole range.
#pragma once

#include <cstdint>

#include "qor/common/export.h"

namespace qor::config {

// floor(2 * total / 3), without overflow for any 64-bit total.
QOR_EXPORT std::uint64_t TwoThirdsStakeFloor(std::uint64_t total);

// floor(total / 2).
QOR_EXPORT std::uint64_t HalfStakeFloor(std::uint64_t total);

// The smallest count strictly above two thirds of n equal-stake members; 1 when n <= 0.
QOR_EXPORT std::int64_t EqualStakeSupermajorityThreshold(std::int64_t n);

// The quorum threshold alpha for k members: ceil(k * 0.69) in IEEE-754 double precision, the
// factor being the double nearest 0.69 (just below it). No guard: AlphaForK(0) is 0. Exact for
// |k| <= 2^53; beyond that the result is defined (never out of range) but not meaningful.
QOR_EXPORT std::int64_t AlphaForK(std::int64_t k);

}  // namespace qor::config
