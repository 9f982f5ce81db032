// Hex text: each byte as two lower-case hexadecimal digits, high nibble first, no prefix and no
// separators. The empty byte string is the empty text.
#pragma once

#include <string>
#include <string_view>

#include "qor/common/bytes.h"
#include "qor/errors/error.h"

namespace qor::hex {

inline constexpr errors::Sentinel ErrInvalidHex{"hex: invalid hex text"};

std::string Encode(ByteView bytes);

// Accepts upper- and lower-case digits; an odd length or any other character wraps ErrInvalidHex.
[[nodiscard]] errors::Result<Bytes> Decode(std::string_view text);

}  // namespace qor::hex
