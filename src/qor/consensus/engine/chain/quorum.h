// Committee vote-count thresholds of the chain core. Pure, total, never below 1.
#pragma once

#include <cstdint>

#include "qor/common/export.h"

namespace qor::chain {

// The smallest strict majority of n members: 1 when n <= 0, else n/2 + 1.
QOR_EXPORT std::int64_t VeskQuorum(std::int64_t n);

// VeskQuorum(n) capped at three signers.
QOR_EXPORT std::int64_t VeskSignerFloor(std::int64_t n);

}  // namespace qor::chain
