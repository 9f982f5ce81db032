// Base58 with the Bitcoin alphabet "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz".
//
// Each leading zero byte is written as one "1"; the remaining bytes, read as one big-endian number,
// follow as base-58 digits, most significant first (a zero number adds no digits). Decoding
// reverses this. The decoder refuses with one of these sentinels, the first offending character,
// reading from the left, deciding:
//   ErrBase58ZeroLength    "zero length string": the input is empty
//   ErrBase58HighBit       "High-bit set on invalid digit": a byte above 127 (any non-ASCII
//                          character)
//   ErrBase58InvalidDigit  "Invalid base58 digit ('c')", "%w (%s)" with the character as a rune
//                          literal: any other character outside the alphabet
//   ErrBase58Overflow      "Output number too big (carry to the next int32)" or "... (last int32
//                          filled too far)": the number outgrew the decoder's output, which is
//                          sized from the input length so that no text reaches it
#pragma once

#include <string>
#include <string_view>

#include "qor/common/bytes.h"
#include "qor/common/export.h"
#include "qor/errors/error.h"

namespace qor::cb58 {

QOR_EXPORT extern const errors::Sentinel ErrBase58ZeroLength;
QOR_EXPORT extern const errors::Sentinel ErrBase58HighBit;
QOR_EXPORT extern const errors::Sentinel ErrBase58InvalidDigit;
QOR_EXPORT extern const errors::Sentinel ErrBase58Overflow;

QOR_EXPORT std::string Base58Encode(ByteView bytes);

[[nodiscard]] QOR_EXPORT errors::Result<Bytes> Base58Decode(std::string_view str);

}  // namespace qor::cb58
