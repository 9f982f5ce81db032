#include "qor/crypto/hash/hash.h"

#ifndef QOR_NO_OPENSSL
#include <openssl/evp.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "qor/crypto/hash/sha256_internal.h"

namespace qor::hash {

constexpr errors::Sentinel ErrInvalidHashLen{"invalid hash length"};

Hash256 ComputeHash256Array(ByteView buf) {
#ifdef QOR_NO_OPENSSL
  return SHA256(buf);
#else
  // Fetched once: an implicit fetch on every call would cost more than hashing a node ID.
  static EVP_MD* const md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  Hash256 out;
  unsigned int size = 0;
  if (md == nullptr || EVP_Digest(buf.data(), buf.size(), out.data(), &size, md, nullptr) != 1 ||
      size != out.size()) {
    // Only a libcrypto without its default provider, or out of memory, gets here: a broken
    // installation, not a failure a caller could handle.
    std::fputs("qor: libcrypto has no usable SHA-256\n", stderr);
    std::abort();
  }
  return out;
#endif
}

Bytes Checksum(ByteView bytes, std::size_t length) {
  const Hash256 digest = ComputeHash256Array(bytes);
  const std::size_t n = std::min(length, digest.size());
  return Bytes(digest.end() - static_cast<std::ptrdiff_t>(n), digest.end());
}

errors::Result<Hash160> ToHash160(ByteView bytes) {
  if (bytes.size() != kAddrLen) {
    return std::unexpected(errors::Errorf("%w: expected %d bytes but got %d", ErrInvalidHashLen,
                                          kAddrLen, bytes.size()));
  }
  Hash160 out;
  std::copy(bytes.begin(), bytes.end(), out.begin());
  return out;
}

}  // namespace qor::hash
