#include "qor/consensus/config/stake.h"

#include <cmath>

namespace qor::config {

std::uint64_t TwoThirdsStakeFloor(std::uint64_t total) {
  const std::uint64_t q = total / 3;
  const std::uint64_t r = total % 3;
  return 2 * q + (2 * r) / 3;
}

std::uint64_t HalfStakeFloor(std::uint64_t total) { return total >> 1; }

std::int64_t EqualStakeSupermajorityThreshold(std::int64_t n) {
  if (n <= 0) return 1;
  // For n < 2^63 the floor is below 2^63 - 1, so the sum stays in range.
  return static_cast<std::int64_t>(TwoThirdsStakeFloor(static_cast<std::uint64_t>(n))) + 1;
}

std::int64_t AlphaForK(std::int64_t k) {
  constexpr double kAlphaFraction = 0.69;  // bit pattern 0x3FE6147AE147AE14
  // |k| <= 2^63 and the factor is below 1, so the ceiling lies inside the int64 range.
  return static_cast<std::int64_t>(std::ceil(static_cast<double>(k) * kAlphaFraction));
}

}  // namespace qor::config
