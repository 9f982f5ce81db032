// cb58: the Base58 text (Bitcoin alphabet) of a payload followed by a 4-byte checksum, the last
// 4 bytes of the payload's SHA-256 digest (not Bitcoin's double SHA-256). A libcrypto without
// SHA-256 aborts the process (qor/crypto/hash/hash.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "qor/common/bytes.h"
#include "qor/common/export.h"
#include "qor/errors/error.h"

namespace qor::cb58 {

QOR_EXPORT extern const errors::Sentinel ErrBase58Decoding;
QOR_EXPORT extern const errors::Sentinel ErrMissingChecksum;
QOR_EXPORT extern const errors::Sentinel ErrBadChecksum;
QOR_EXPORT extern const errors::Sentinel errEncodingOverFlow;

inline constexpr std::size_t kChecksumLen = 4;

// The largest payload Encode takes: the largest signed 32-bit value less the checksum.
inline constexpr std::size_t kMaxPayloadLen = 2147483647 - kChecksumLen;

// The cb58 text of `bytes`; a payload longer than kMaxPayloadLen fails with errEncodingOverFlow.
[[nodiscard]] QOR_EXPORT errors::Result<std::string> Encode(ByteView bytes);

// The payload of a cb58 text. A text that is not Base58 fails with
// "base58 decoding error: <reason>", which wraps ErrBase58Decoding and the decoder's error;
// fewer than 4 decoded bytes fail with ErrMissingChecksum, a wrong checksum with ErrBadChecksum.
[[nodiscard]] QOR_EXPORT errors::Result<Bytes> Decode(std::string_view str);

}  // namespace qor::cb58
