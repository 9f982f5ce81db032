// Hex text: each byte as two lower-case hexadecimal digits, high nibble first, no prefix and no
// separators. The empty byte string is the empty text.
#pragma once

#include <string>
#include <string_view>

#include "qor/common/bytes.h"
#include "qor/common/export.h"
#include "qor/errors/error.h"

namespace qor::hex {

QOR_EXPORT extern const errors::Sentinel ErrInvalidHex;

QOR_EXPORT std::string Encode(ByteView bytes);

// Accepts upper- and lower-case digits; an odd length or any other character wraps ErrInvalidHex.
[[nodiscard]] QOR_EXPORT errors::Result<Bytes> Decode(std::string_view text);

}  // namespace qor::hex
