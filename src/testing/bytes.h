// Test support only: byte strings and hex text built from short descriptions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "qor/common/bytes.h"

namespace qor::testing {

// The bytes of `text`, one per character.
inline Bytes FromText(std::string_view text) { return Bytes(text.begin(), text.end()); }

// `piece` written `n` times, e.g. Repeat("b1", 32) for the hex of 32 bytes 0xb1.
inline std::string Repeat(std::string_view piece, std::size_t n) {
  std::string out;
  out.reserve(piece.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

}  // namespace qor::testing
