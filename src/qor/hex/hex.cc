/*
 * Converts between bytes and hex text, byte i matching characters 2i and 2i + 1; decoding stops at
 * the first bad pair and returns no partial bytes.
 */
#include "qor/hex/hex.h"

namespace qor::hex {

constexpr errors::Sentinel ErrInvalidHex{"hex: invalid hex text"};

namespace {

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string Encode(ByteView bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(2 * bytes.size(), '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 0x0f];
  }
  return out;
}

errors::Result<Bytes> Decode(std::string_view text) {
  // An even length is what keeps the index 2 * i + 1 inside the text below.
  if (text.size() % 2 != 0) {
    return std::unexpected(errors::Errorf("%w: odd length %d", ErrInvalidHex, text.size()));
  }
  Bytes out(text.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const int hi = DigitValue(text[2 * i]);
    const int lo = DigitValue(text[2 * i + 1]);
    if (hi < 0 || lo < 0) {
      // If both digits are bad, the first is reported: "00gg" gives offset 2, "000g" offset 3.
      return std::unexpected(
          errors::Errorf("%w: bad digit at offset %d", ErrInvalidHex, 2 * i + (hi < 0 ? 0 : 1)));
    }
    out[i] = static_cast<std::uint8_t>(hi << 4 | lo);
  }
  return out;
}

}  // namespace qor::hex
