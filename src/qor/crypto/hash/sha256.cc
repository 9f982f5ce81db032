/*
 * Computes a SHA-256 digest in one call, with all working memory on the stack. SHA256 passes the
 * whole 64-byte blocks straight from the input to Compress, then builds the padded end of the
 * message in a local buffer and passes that too. The eight state words are all that carries over
 * between blocks, so blocks must go in in message order.
 */
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "qor/crypto/hash/sha256_internal.h"

namespace qor::hash {
namespace {

constexpr std::array<std::uint32_t, 64> kRound = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::size_t kBlock = 64;

// One 64-byte block into the state.
void Compress(std::array<std::uint32_t, 8>& h, const std::uint8_t* block) {
  std::array<std::uint32_t, 64> w;
  for (std::size_t t = 0; t < 16; ++t) {
    w[t] = std::uint32_t{block[4 * t]} << 24 | std::uint32_t{block[4 * t + 1]} << 16 |
           std::uint32_t{block[4 * t + 2]} << 8 | std::uint32_t{block[4 * t + 3]};
  }
  // Each new word needs those 2, 7, 15 and 16 places before it, so the loop must run upwards. Sums
  // wrap modulo 2^32, as the algorithm requires.
  for (std::size_t t = 16; t < 64; ++t) {
    const std::uint32_t s0 = std::rotr(w[t - 15], 7) ^ std::rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
    const std::uint32_t s1 = std::rotr(w[t - 2], 17) ^ std::rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
    w[t] = w[t - 16] + s0 + w[t - 7] + s1;
  }
  // This copies the state, so h still holds the old values for the addition after the rounds.
  auto [a, b, c, d, e, f, g, k] = h;
  for (std::size_t t = 0; t < 64; ++t) {
    const std::uint32_t t1 = k + (std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25)) +
                             ((e & f) ^ (~e & g)) + kRound[t] + w[t];
    const std::uint32_t t2 =
        (std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    // Each variable takes its neighbour's old value, so k must be set first and a last.
    k = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e, h[5] += f, h[6] += g, h[7] += k;
}

}  // namespace

Hash256 SHA256(ByteView buf) {
  std::array<std::uint32_t, 8> h = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                    0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::size_t whole = buf.size() / kBlock * kBlock;
  for (std::size_t i = 0; i < whole; i += kBlock) Compress(h, buf.data() + i);

  // The rest, the bit 1, zeros, and the message's length in bits in the last 8 bytes: one block,
  // or two when fewer than 9 bytes are left after the rest.
  std::uint8_t tail[2 * kBlock] = {};
  const std::size_t rest = buf.size() - whole;
  // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
  if (rest != 0) std::memcpy(tail, buf.data() + whole, rest);
  tail[rest] = 0x80;
  // A rest of 55 bytes needs 64 and fits one block; 56 needs 65 and takes two.
  const std::size_t tail_size = rest + 9 <= kBlock ? kBlock : 2 * kBlock;
  PutBigEndian(tail + tail_size - 8, std::uint64_t{buf.size()} * 8);
  for (std::size_t i = 0; i < tail_size; i += kBlock) Compress(h, tail + i);

  Hash256 out;
  for (std::size_t i = 0; i < h.size(); ++i) PutBigEndian(out.data() + 4 * i, h[i]);
  return out;
}

}  // namespace qor::hash
