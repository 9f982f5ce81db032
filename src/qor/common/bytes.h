// Byte strings: owned (Bytes) and borrowed (ByteView), and the one big-endian integer writer.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qor {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// Writes `v` at `p` as sizeof(T) bytes, most significant first; returns the position after them.
template <std::unsigned_integral T>
std::uint8_t* PutBigEndian(std::uint8_t* p, T v) {
  for (std::size_t i = sizeof(T); i-- > 0;) *p++ = static_cast<std::uint8_t>(v >> (8 * i));
  return p;
}

// Appends `v` to `out` as sizeof(T) bytes, most significant first.
template <std::unsigned_integral T>
void AppendBigEndian(Bytes& out, T v) {
  out.resize(out.size() + sizeof(T));
  PutBigEndian(out.data() + out.size() - sizeof(T), v);
}

}  // namespace qor
