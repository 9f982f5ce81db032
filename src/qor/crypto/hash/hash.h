// SHA-256 (from OpenSSL's libcrypto; the library's own where there is no OpenSSL, on wasm32) and
// the two small helpers the identifier text forms rest on: a short checksum cut from the end of
// the digest, and the 20-byte length check.
//
// The digest has no error result: SHA-256 of any input cannot fail, and the node-ID checksums
// built on it are infallible. The one way it can fail is a libcrypto without SHA-256 (no default
// provider, or out of memory), a broken installation rather than a bad input, which no caller
// could work around; then ComputeHash256Array and Checksum write "qor: libcrypto has no usable
// SHA-256" to standard error and abort the process (SIGABRT).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "qor/common/bytes.h"
#include "qor/common/export.h"
#include "qor/errors/error.h"

namespace qor::hash {

QOR_EXPORT extern const errors::Sentinel ErrInvalidHashLen;

inline constexpr std::size_t kHashLen = 32;
inline constexpr std::size_t kAddrLen = 20;

using Hash256 = std::array<std::uint8_t, kHashLen>;
using Hash160 = std::array<std::uint8_t, kAddrLen>;

// The SHA-256 digest of `buf`.
QOR_EXPORT Hash256 ComputeHash256Array(ByteView buf);

// The last `length` bytes of the SHA-256 digest of `bytes`; a length above 32 gives all 32.
QOR_EXPORT Bytes Checksum(ByteView bytes, std::size_t length);

// `bytes` as a 20-byte value. Any other length fails with
// "invalid hash length: expected 20 bytes but got N", which wraps ErrInvalidHashLen.
[[nodiscard]] QOR_EXPORT errors::Result<Hash160> ToHash160(ByteView bytes);

}  // namespace qor::hash
