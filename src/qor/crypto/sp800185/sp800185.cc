/*
 * Encodes integers and strings in the SP 800-185 forms and builds cSHAKE256 and TupleHash256 on
 * them. The Append helpers write into a caller's buffer, so a message is assembled in one place,
 * and the exported encoders wrap them. TupleHash256 turns its tuple into one message and hands it
 * to CSHAKE256, which goes through CSHAKE256On to the sponge chosen at compile time. CSHAKE256On
 * takes the sponge as a parameter, so both sponges share the same prefix code.
 */
#include "qor/crypto/sp800185/sp800185.h"

#ifndef QOR_NO_OPENSSL
#include <openssl/evp.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>

#include "qor/crypto/sp800185/keccak_internal.h"

namespace qor::sp800185 {
namespace {

constexpr std::size_t kCSHAKE256Rate = 136;  // bytes absorbed per Keccak-f[1600] call

#ifdef QOR_NO_OPENSSL
constexpr Sponge kSponge = KeccakSponge;
#else
struct MDFree {
  void operator()(EVP_MD* md) const { EVP_MD_free(md); }
};
struct MDCtxFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using MD = std::unique_ptr<EVP_MD, MDFree>;
using MDCtx = std::unique_ptr<EVP_MD_CTX, MDCtxFree>;

// Keccak[512] with cSHAKE's domain bits and an extendable output; fetched once, freed at exit.
const EVP_MD* KeccakCSHAKE256() {
  static const MD md(EVP_MD_fetch(nullptr, "KECCAK-KMAC-256", nullptr));
  return md.get();
}

const EVP_MD* SHAKE256() {
  static const MD md(EVP_MD_fetch(nullptr, "SHAKE256", nullptr));
  return md.get();
}

void OpenSSLSponge(bool shake, ByteView prefix, ByteView x, std::span<std::uint8_t> out) {
  const MDCtx ctx(EVP_MD_CTX_new());
  // The chain stops at the first failure, so no call is made on a null context.
  const bool ok =
      ctx != nullptr &&
      EVP_DigestInit_ex2(ctx.get(), shake ? SHAKE256() : KeccakCSHAKE256(), nullptr) == 1 &&
      EVP_DigestUpdate(ctx.get(), prefix.data(), prefix.size()) == 1 &&
      EVP_DigestUpdate(ctx.get(), x.data(), x.size()) == 1 &&
      EVP_DigestFinalXOF(ctx.get(), out.data(), out.size()) == 1;
  // Only a libcrypto without its default provider, or out of memory, gets here: a broken
  // installation, not a failure a caller could handle.
  if (!ok) {
    std::fputs("qor: libcrypto has no usable Keccak\n", stderr);
    std::abort();
  }
}

constexpr Sponge kSponge = OpenSSLSponge;
#endif

// The number of bytes of x big-endian without leading zero bytes, at least one.
std::uint8_t ByteLength(std::uint64_t x) {
  // Testing n < 8 first keeps the shift below 64 bits, where it would be undefined. For x = 256, x
  // >> 8 is 1 and x >> 16 is 0, so n ends at 2.
  std::uint8_t n = 1;
  while (n < 8 && (x >> (8 * n)) != 0) ++n;
  return n;
}

// The last n of x's 8 big-endian bytes.
void AppendBigEndian(Bytes& out, std::uint64_t x, std::uint8_t n) {
  std::uint8_t be[8];
  PutBigEndian(be, x);
  // For x = 384 and n = 2, the eight bytes end in 01 80 and just those two are appended.
  out.insert(out.end(), std::end(be) - n, std::end(be));
}

void AppendLeftEncode(Bytes& out, std::uint64_t x) {
  const std::uint8_t n = ByteLength(x);
  out.push_back(n);
  AppendBigEndian(out, x, n);
}

void AppendEncodeString(Bytes& out, ByteView s) {
  AppendLeftEncode(out, std::uint64_t{8} * s.size());
  out.insert(out.end(), s.begin(), s.end());
}

ByteView AsBytes(std::string_view s) {
  // The view borrows the characters without copying, so it must not outlive them.
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace

Bytes leftEncodeSP800185Profile(std::uint64_t x) {
  Bytes out;
  AppendLeftEncode(out, x);
  return out;
}

Bytes rightEncodeSP800185Profile(std::uint64_t x) {
  Bytes out;
  const std::uint8_t n = ByteLength(x);
  AppendBigEndian(out, x, n);
  out.push_back(n);
  return out;
}

Bytes encodeStringSP800185Profile(ByteView s) {
  Bytes out;
  AppendEncodeString(out, s);
  return out;
}

Bytes CSHAKE256On(Sponge sponge, ByteView x, std::size_t out_len, std::string_view n,
                  std::string_view s) {
  Bytes out(out_len);
  // One flag decides both the prefix and the domain bits, so the two cannot disagree.
  const bool shake = n.empty() && s.empty();
  // bytepad(encode_string(N) || encode_string(S), rate); nothing for SHAKE256
  Bytes prefix;
  if (!shake) {
    prefix.reserve(kCSHAKE256Rate);
    AppendLeftEncode(prefix, kCSHAKE256Rate);
    AppendEncodeString(prefix, AsBytes(n));
    AppendEncodeString(prefix, AsBytes(s));
    // Zeros fill the prefix up to a multiple of 136, so x starts on a fresh block. For the name
    // "TupleHash" and an empty s, the 2 + 11 + 2 = 15 bytes grow to 136; 137 bytes would grow to
    // 272.
    prefix.resize((prefix.size() + kCSHAKE256Rate - 1) / kCSHAKE256Rate * kCSHAKE256Rate);
  }
  sponge(shake, prefix, x, out);
  return out;
}

Bytes CSHAKE256(ByteView x, std::size_t out_len, std::string_view n, std::string_view s) {
  return CSHAKE256On(kSponge, x, out_len, n, s);
}

Bytes TupleHashMessage(std::span<const Bytes> tuple, std::size_t out_len) {
  std::size_t size = 0;
  for (const Bytes& e : tuple) size += e.size() + 9;  // at most 9 bytes of length
  Bytes out;
  out.reserve(size + 9);
  for (const Bytes& e : tuple) AppendEncodeString(out, e);
  // The output length is part of the message, so out_len must be the length later squeezed, as
  // TupleHash256 ensures by passing the same value to both calls.
  const Bytes closing = rightEncodeSP800185Profile(std::uint64_t{8} * out_len);
  out.insert(out.end(), closing.begin(), closing.end());
  return out;
}

Bytes TupleHash256(std::span<const Bytes> tuple, std::size_t out_len, std::string_view s) {
  return CSHAKE256(TupleHashMessage(tuple, out_len), out_len, "TupleHash", s);
}

}  // namespace qor::sp800185
