// ByteReader: reads from the front of a borrowed byte string and can never read past its end.
//
// Every read first checks that the bytes it needs remain; when they do not, it returns false and
// consumes nothing, so a decoder written with it fails instead of reading out of bounds. Integers
// are big-endian, the inverse of PutBigEndian. The reader borrows its input, which must outlive it.
#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>

#include "qor/common/bytes.h"

namespace qor {

class ByteReader {
 public:
  explicit ByteReader(ByteView in) : in_(in) {}

  // Bytes not yet read.
  std::size_t Remaining() const { return in_.size() - pos_; }

  // Bytes read so far: the offset of the next read in the input.
  std::size_t Offset() const { return pos_; }

  // The next `n` bytes as a view into the input.
  [[nodiscard]] bool ReadBytes(std::size_t n, ByteView& out) {
    if (Remaining() < n) return false;
    out = in_.subspan(pos_, n);
    pos_ += n;
    return true;
  }

  // The next N bytes, copied into `out`.
  template <std::size_t N>
  [[nodiscard]] bool CopyBytes(std::array<std::uint8_t, N>& out) {
    ByteView b;
    if (!ReadBytes(N, b)) return false;
    std::copy(b.begin(), b.end(), out.begin());
    return true;
  }

  // The next sizeof(T) bytes as a big-endian integer.
  template <std::unsigned_integral T>
  requires(!std::same_as<T, bool>) [[nodiscard]] bool ReadBigEndian(T& out) {
    ByteView b;
    if (!ReadBytes(sizeof(T), b)) return false;
    T v = 0;
    for (const std::uint8_t byte : b) v = static_cast<T>((v << 8) | byte);
    out = v;
    return true;
  }

 private:
  ByteView in_;
  std::size_t pos_ = 0;
};

}  // namespace qor
