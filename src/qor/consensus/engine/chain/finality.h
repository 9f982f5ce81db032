// Finality tiers that a quorum certificate may attest. Values 5 to 255 are legal bytes without a
// name; certificate verification accepts only Vesk and Orrin.
#pragma once

#include <cstdint>
#include <string_view>

#include "qor/common/export.h"

namespace qor::chain {

enum Finality : std::uint8_t {
  Ambrel = 0,
  Rusk = 1,
  Vesk = 2,
  Orrin = 3,
  Dalm = 4,
};

// "ambrel", "rusk", "vesk", "orrin", "dalm", or "unknown" for any other value.
QOR_EXPORT std::string_view String(Finality tier);

}  // namespace qor::chain
