// Base58 with the Bitcoin alphabet "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz".
//
// Each leading zero byte is written as one "1"; the remaining bytes, read as one big-endian number,
// follow as base-58 digits, most significant first (a zero number adds no digits). Decoding
// reverses this. The decoder's errors are plain, recognised by their text:
//   "zero length string"               the input is empty
//   "High-bit set on invalid digit"    a byte above 127 (any non-ASCII character)
//   "Invalid base58 digit ('c')"       any other character outside the alphabet, as a rune literal
//   "Output number too big (carry to the next int32)"
//   "Output number too big (last int32 filled too far)"
//                                      the number outgrew the decoder's output, which is sized
//                                      from the input length so that no text reaches these
// The first offending character, reading from the left, decides.
#pragma once

#include <string>
#include <string_view>

#include "qor/common/bytes.h"
#include "qor/common/export.h"
#include "qor/errors/error.h"

namespace qor::cb58 {

QOR_EXPORT std::string Base58Encode(ByteView bytes);

[[nodiscard]] QOR_EXPORT errors::Result<Bytes> Base58Decode(std::string_view str);

}  // namespace qor::cb58
