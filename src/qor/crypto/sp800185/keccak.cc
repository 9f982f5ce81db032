#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "qor/crypto/sp800185/keccak_internal.h"

namespace qor::sp800185 {
namespace {

constexpr std::size_t kRate = 136;  // bytes: 1600 bits less the capacity of 512

using State = std::array<std::uint64_t, 25>;  // lane (x, y) at x + 5 * y

constexpr std::array<std::uint64_t, 24> kRoundConstants = {
    0x0000000000000001, 0x0000000000008082, 0x800000000000808a, 0x8000000080008000,
    0x000000000000808b, 0x0000000080000001, 0x8000000080008081, 0x8000000000008009,
    0x000000000000008a, 0x0000000000000088, 0x0000000080008009, 0x000000008000000a,
    0x000000008000808b, 0x800000000000008b, 0x8000000000008089, 0x8000000000008003,
    0x8000000000008002, 0x8000000000000080, 0x000000000000800a, 0x800000008000000a,
    0x8000000080008081, 0x8000000000008080, 0x0000000080000001, 0x8000000080008008};

// The rotation of lane (x, y) in the rho step.
constexpr std::array<int, 25> kRho = {0,  1,  62, 28, 27, 36, 44, 6,  55, 20, 3,  10, 43,
                                      25, 39, 41, 45, 15, 21, 8,  18, 2,  61, 56, 14};

void KeccakF1600(State& a) {
  for (const std::uint64_t rc : kRoundConstants) {
    // theta
    std::array<std::uint64_t, 5> c;
    for (std::size_t x = 0; x < 5; ++x) c[x] = a[x] ^ a[x + 5] ^ a[x + 10] ^ a[x + 15] ^ a[x + 20];
    for (std::size_t x = 0; x < 5; ++x) {
      const std::uint64_t d = c[(x + 4) % 5] ^ std::rotl(c[(x + 1) % 5], 1);
      for (std::size_t y = 0; y < 25; y += 5) a[x + y] ^= d;
    }
    // rho and pi: lane (x, y) moves to (y, 2x + 3y)
    State b;
    for (std::size_t x = 0; x < 5; ++x) {
      for (std::size_t y = 0; y < 5; ++y) {
        b[y + 5 * ((2 * x + 3 * y) % 5)] = std::rotl(a[x + 5 * y], kRho[x + 5 * y]);
      }
    }
    // chi
    for (std::size_t y = 0; y < 25; y += 5) {
      for (std::size_t x = 0; x < 5; ++x) {
        a[x + y] = b[x + y] ^ (~b[(x + 1) % 5 + y] & b[(x + 2) % 5 + y]);
      }
    }
    // iota
    a[0] ^= rc;
  }
}

// Byte i of the rate, lanes little-endian.
void XorByte(State& a, std::size_t i, std::uint8_t v) {
  a[i / 8] ^= std::uint64_t{v} << (8 * (i % 8));
}

std::uint8_t GetByte(const State& a, std::size_t i) {
  return static_cast<std::uint8_t>(a[i / 8] >> (8 * (i % 8)));
}

}  // namespace

void KeccakSponge(bool shake, ByteView prefix, ByteView x, std::span<std::uint8_t> out) {
  State a{};
  std::size_t pos = 0;
  for (const ByteView part : {prefix, x}) {
    for (const std::uint8_t v : part) {
      XorByte(a, pos, v);
      if (++pos == kRate) KeccakF1600(a), pos = 0;
    }
  }
  // The domain bits (SHAKE 1111, cSHAKE 00), then pad10*1.
  XorByte(a, pos, shake ? 0x1f : 0x04);
  XorByte(a, kRate - 1, 0x80);
  KeccakF1600(a);
  pos = 0;
  for (std::uint8_t& v : out) {
    if (pos == kRate) KeccakF1600(a), pos = 0;
    v = GetByte(a, pos++);
  }
}

}  // namespace qor::sp800185
