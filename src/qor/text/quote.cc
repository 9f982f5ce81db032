#include "qor/text/quote.h"

#include <cstdint>

namespace qor::text {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void AppendEscapedByte(std::string& out, unsigned char c) {
  out += "\\x";
  out.push_back(kHexDigits[c >> 4]);
  out.push_back(kHexDigits[c & 0x0f]);
}

// Appends c escaped for a quoted literal whose delimiter is `quote`; returns false when c is not
// a printable ASCII character or one of the named escapes.
bool AppendAsciiEscaped(std::string& out, unsigned char c, char quote) {
  switch (c) {
    case '\a':
      out += "\\a";
      return true;
    case '\b':
      out += "\\b";
      return true;
    case '\f':
      out += "\\f";
      return true;
    case '\n':
      out += "\\n";
      return true;
    case '\r':
      out += "\\r";
      return true;
    case '\t':
      out += "\\t";
      return true;
    case '\v':
      out += "\\v";
      return true;
    case '\\':
      out += "\\\\";
      return true;
    default:
      break;
  }
  if (c == static_cast<unsigned char>(quote)) {
    out.push_back('\\');
    out.push_back(quote);
    return true;
  }
  if (c >= 0x20 && c < 0x7f) {
    out.push_back(static_cast<char>(c));
    return true;
  }
  return false;
}

// The valid UTF-8 sequence starting at s[i]: its code point and length; length 0 when invalid.
struct Rune {
  std::uint32_t cp;
  std::size_t len;
};

Rune DecodeUtf8(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  std::size_t len;
  std::uint32_t min;
  if (b0 >= 0xc2 && b0 <= 0xdf) {
    len = 2, min = 0x80;
  } else if (b0 >= 0xe0 && b0 <= 0xef) {
    len = 3, min = 0x800;
  } else if (b0 >= 0xf0 && b0 <= 0xf4) {
    len = 4, min = 0x10000;
  } else {
    return {0, 0};
  }
  if (i + len > s.size()) return {0, 0};
  std::uint32_t cp = b0 & (0x7fu >> len);
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xc0) != 0x80) return {0, 0};
    cp = (cp << 6) | (b & 0x3fu);
  }
  if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return {0, 0};
  return {cp, len};
}

// Code points above U+007F that are not printable: C1 controls, spaces other than U+0020, line
// and paragraph separators, format characters, private use and noncharacters.
bool IsPrintable(std::uint32_t cp) {
  static constexpr std::uint32_t kNotPrintable[][2] = {
      {0x0080, 0x00a0}, {0x00ad, 0x00ad},   {0x0600, 0x0605},   {0x061c, 0x061c},
      {0x06dd, 0x06dd}, {0x070f, 0x070f},   {0x1680, 0x1680},   {0x180e, 0x180e},
      {0x2000, 0x200f}, {0x2028, 0x202f},   {0x205f, 0x2064},   {0x2066, 0x206f},
      {0x3000, 0x3000}, {0xe000, 0xf8ff},   {0xfdd0, 0xfdef},   {0xfeff, 0xfeff},
      {0xfff9, 0xfffb}, {0xe0001, 0xe0001}, {0xe0020, 0xe007f}, {0xf0000, 0x10ffff},
  };
  if ((cp & 0xfffe) == 0xfffe) return false;  // U+xFFFE and U+xFFFF in every plane
  for (const auto& [lo, hi] : kNotPrintable) {
    if (cp >= lo && cp <= hi) return false;
  }
  return true;
}

void AppendEscapedRune(std::string& out, std::uint32_t cp) {
  const int digits = cp > 0xffff ? 8 : 4;
  out += digits == 8 ? "\\U" : "\\u";
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
    out.push_back(kHexDigits[(cp >> shift) & 0x0f]);
}

}  // namespace

std::string Quote(std::string_view s) {
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if (!AppendAsciiEscaped(out, c, '"')) AppendEscapedByte(out, c);
      ++i;
      continue;
    }
    const Rune r = DecodeUtf8(s, i);
    if (r.len == 0) {
      AppendEscapedByte(out, c);
      ++i;
      continue;
    }
    if (IsPrintable(r.cp)) {
      out.append(s.substr(i, r.len));
    } else {
      AppendEscapedRune(out, r.cp);
    }
    i += r.len;
  }
  out.push_back('"');
  return out;
}

std::string QuoteRune(char c) {
  std::string out = "'";
  const auto u = static_cast<unsigned char>(c);
  if (!AppendAsciiEscaped(out, u, '\'')) AppendEscapedByte(out, u);
  out.push_back('\'');
  return out;
}

}  // namespace qor::text
