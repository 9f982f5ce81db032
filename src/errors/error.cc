/*
 * Implements error values that are either a bare sentinel or shared text with the errors it wraps,
 * and builds them from printf-like formats. ErrorfArgs hands the format to Formatter, which walks
 * it once, appends the text of the arguments and collects the errors given to the w verb. Is later
 * searches that collection, so a sentinel stays recognizable through several layers of wrapping.
 * The quoting functions turn arbitrary bytes into printable text, and the q verb uses Quote.
 */
#include "errors/error.h"

#include <charconv>

namespace qor::errors {

Error Error::Plain(std::string text) {
  return Error(std::make_shared<const Wrapped>(Wrapped{std::move(text), {}}));
}

std::string_view Error::Text() const {
  // Without a sentinel, rep_ must be set. The view of its text is valid only while some Error
  // keeps that representation alive.
  return sentinel_ != nullptr ? sentinel_->Text() : std::string_view(rep_->text);
}

// Sentinels match by address, so two with equal text stay distinct; wrapped errors are searched
// depth first.
bool Error::Is(const Sentinel& sentinel) const {
  if (sentinel_ != nullptr) return sentinel_ == &sentinel;
  for (const Error& inner : rep_->wrapped) {
    if (inner.Is(sentinel)) return true;
  }
  return false;
}

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void AppendDecimal(std::string& out, std::uint64_t magnitude, bool negative) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, magnitude);
  if (negative) out.push_back('-');
  out.append(buf, end);
}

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
  // Only the delimiter in use is escaped: a single quote passes unchanged through Quote and gets a
  // backslash in QuoteRune.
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
  // Lead bytes c0 and c1 could only start overlong forms, and f5 and above would pass U+10FFFF, so
  // they are refused. min is the smallest code point that needs len bytes.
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
  // The mask keeps the payload bits of the lead byte: 1f, 0f or 07 for lengths 2, 3 and 4. For e2
  // 82 ac the value goes 2, 82, 20ac in hex, each step adding six bits.
  std::uint32_t cp = b0 & (0x7fu >> len);
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xc0) != 0x80) return {0, 0};
    cp = (cp << 6) | (b & 0x3fu);
  }
  // Refuses overlong forms and surrogates that the lead byte alone lets in: e0 80 80 gives 0,
  // below 800, and ed a0 80 gives d800.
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
    // Only one byte is consumed on a failed decode, so the text after it is kept: c3 28 becomes
    // the escape of c3 and then an opening parenthesis.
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

class Formatter {
 public:
  static Error Format(std::string_view format, const Arg* args, std::size_t count) {
    Error::Wrapped rep;
    std::string& out = rep.text;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
      if (format[i] != '%') {
        out.push_back(format[i]);
        continue;
      }
      std::string_view verb = format.substr(i + 1, 1);
      if (format.substr(i + 1, 3) == "02x") verb = format.substr(i + 1, 3);
      i += verb.size();
      if (verb == "%") {
        out.push_back('%');
        continue;
      }
      // A missing argument or one of the wrong kind leaves a mark in the text instead of failing:
      // %d with a text argument gives %!d. The argument is used up all the same, so later verbs
      // keep their partners; arguments left over are ignored.
      if (next >= count || !Append(out, rep.wrapped, verb, args[next])) {
        out += "%!";
        out += verb;
      }
      ++next;
    }
    return Error(std::make_shared<const Error::Wrapped>(std::move(rep)));
  }

 private:
  static std::string_view TextOf(const Arg& a) {
    switch (a.kind_) {
      case Arg::Kind::kError:
        return a.error_->Text();
      case Arg::Kind::kSentinel:
        return a.sentinel_->Text();
      default:
        return a.text_;
    }
  }

  static bool Append(std::string& out, std::vector<Error>& wrapped, std::string_view verb,
                     const Arg& a) {
    const bool is_error = a.kind_ == Arg::Kind::kError || a.kind_ == Arg::Kind::kSentinel;
    const bool is_text = a.kind_ == Arg::Kind::kText;
    const bool is_int = a.kind_ == Arg::Kind::kSigned || a.kind_ == Arg::Kind::kUnsigned;
    if (verb == "w") {
      if (!is_error) return false;
      out += TextOf(a);
      // Only w records the error for Is; s and v copy its text alone.
      wrapped.push_back(a.kind_ == Arg::Kind::kError ? *a.error_ : Error(*a.sentinel_));
      return true;
    }
    if ((verb == "s" || verb == "v") && (is_error || is_text)) {
      out += TextOf(a);
      return true;
    }
    if ((verb == "d" || verb == "v") && is_int) {
      if (a.kind_ == Arg::Kind::kSigned) {
        // Negating in unsigned arithmetic is defined for the lowest value too: -2^63 gives the
        // magnitude 2^63.
        const bool negative = a.signed_ < 0;
        const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(a.signed_)
                                                 : static_cast<std::uint64_t>(a.signed_);
        AppendDecimal(out, magnitude, negative);
      } else {
        AppendDecimal(out, a.unsigned_, false);
      }
      return true;
    }
    if (verb == "q" && is_text) {
      out += Quote(a.text_);
      return true;
    }
    if (verb == "02x" && is_int) {
      // Values that need more than two digits get them all, as printf does.
      std::uint64_t v =
          a.kind_ == Arg::Kind::kSigned ? static_cast<std::uint64_t>(a.signed_) : a.unsigned_;
      // Digits are collected lowest first, then popped in reverse: 10 fills a, then the padding 0,
      // and prints 0a. Sixteen places hold any 64-bit value; -1 is taken in its unsigned form and
      // fills them all with f.
      char buf[16];
      int n = 0;
      do {
        buf[n++] = kHexDigits[v & 0x0f];
        v >>= 4;
      } while (v != 0);
      if (n < 2) buf[n++] = '0';
      while (n > 0) out.push_back(buf[--n]);
      return true;
    }
    return false;
  }
};

Error ErrorfArgs(std::string_view format, const Arg* args, std::size_t count) {
  return Formatter::Format(format, args, count);
}

}  // namespace qor::errors
