/*
 * Encode appends four digest bytes to a copy of the payload and turns the whole into Base58, so
 * leading zero bytes of the payload show as 1s. Decode undoes the Base58 first, then computes the
 * digest bytes again over all but the last four and compares. The payload is handed out only when
 * they match.
 */
#include "qor/crypto/cb58/cb58.h"

#include <algorithm>

#include "qor/crypto/cb58/base58.h"
#include "qor/crypto/hash/hash.h"

namespace qor::cb58 {

constexpr errors::Sentinel ErrBase58Decoding{"base58 decoding error"};
constexpr errors::Sentinel ErrMissingChecksum{"input string is smaller than the checksum size"};
constexpr errors::Sentinel ErrBadChecksum{"invalid input checksum"};
constexpr errors::Sentinel errEncodingOverFlow{"encoding overflow"};

errors::Result<std::string> Encode(ByteView bytes) {
  if (bytes.size() > kMaxPayloadLen) return std::unexpected(errors::Error(errEncodingOverFlow));
  Bytes checked(bytes.begin(), bytes.end());
  const Bytes checksum = hash::Checksum(bytes, kChecksumLen);
  checked.insert(checked.end(), checksum.begin(), checksum.end());
  return Base58Encode(checked);
}

errors::Result<Bytes> Decode(std::string_view str) {
  errors::Result<Bytes> decoded = Base58Decode(str);
  if (!decoded) {
    return std::unexpected(errors::Errorf("%w: %w", ErrBase58Decoding, decoded.error()));
  }
  Bytes& checked = *decoded;
  // Exactly four bytes pass as an empty payload; with fewer, the split below would fall before the
  // start of the buffer.
  if (checked.size() < kChecksumLen) return std::unexpected(errors::Error(ErrMissingChecksum));

  const auto split = checked.end() - static_cast<std::ptrdiff_t>(kChecksumLen);
  const ByteView payload(checked.begin(), split);
  const Bytes want = hash::Checksum(payload, kChecksumLen);
  if (!std::equal(split, checked.end(), want.begin()))
    return std::unexpected(errors::Error(ErrBadChecksum));
  // checked refers to the bytes inside decoded, so this trims the value that is returned.
  checked.erase(split, checked.end());
  return decoded;
}

}  // namespace qor::cb58
