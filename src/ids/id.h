// Fixed-size identifiers: ID (32 bytes: chains, blocks, parents, roots), NodeID (20 bytes: a
// validator) and ShortID (20 bytes: what text parsing yields). All are plain values, compared by
// content; node IDs order as unsigned byte strings, byte 0 first.
#pragma once

#include <array>
#include <compare>
#include <cstdint>

namespace qor::ids {

struct ID {
  std::array<std::uint8_t, 32> bytes{};
  friend constexpr auto operator<=>(const ID&, const ID&) = default;
};

struct ShortID {
  std::array<std::uint8_t, 20> bytes{};
  friend constexpr auto operator<=>(const ShortID&, const ShortID&) = default;
};

struct NodeID {
  std::array<std::uint8_t, 20> bytes{};
  friend constexpr auto operator<=>(const NodeID&, const NodeID&) = default;
};

inline constexpr ID Empty{};
inline constexpr NodeID EmptyNodeID{};

}  // namespace qor::ids
