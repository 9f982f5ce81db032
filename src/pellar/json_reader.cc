/*
 * A recursive-descent JSON parser that moves one cursor, `pos_`, over the input, together with the
 * UTF-8 checks it relies on. Document starts Value, which picks the method for the first byte;
 * Array and Object call Value again for what they contain. On success each leaves the cursor just
 * past what it consumed. A syntax or limit failure stores one error with its place, and the
 * callers then return false at once, so the first error is the one reported.
 */
#include "pellar/json_reader.h"

#include <optional>

#include "qor/text/quote.h"

namespace pellar {

// The header declares both sentinels extern; without that declaration in view, constexpr would
// give them internal linkage and other sources could not link to them.
constexpr qor::errors::Sentinel ErrInvalidJson{"invalid JSON"};
constexpr qor::errors::Sentinel ErrJsonLimit{"JSON beyond the reader's limits"};

namespace {

using qor::errors::Error;
using qor::errors::Errorf;

// Serves one document: the cursor, line and value count are never reset. It views the input
// without copying it, so the input must outlive the reader. A false result means `error_` is set,
// except from Digits, which like Hex4 leaves the wording to its caller.
class Reader {
 public:
  Reader(std::string_view in, JsonLimits limits) : in_(in), limits_(limits) {}

  qor::errors::Result<Json> Document() {
    if (in_.starts_with("\xEF\xBB\xBF")) return Fail("a byte order mark");
    Json root;
    if (!Value(root, 0)) return std::unexpected(*error_);
    Space();
    if (pos_ < in_.size()) return Fail("unexpected " + Describe() + " after the document");
    return root;
  }

 private:
  JsonPlace Here() const { return {line_, pos_ - line_start_ + 1}; }

  // The error takes its place from the cursor, so a caller must put `pos_` on the offending byte
  // first.
  std::unexpected<Error> Fail(const std::string& reason,
                              const qor::errors::Sentinel& kind = ErrInvalidJson) {
    const JsonPlace at = Here();
    error_ = Errorf("%w: line %d, column %d: %s", kind, at.line, at.column, reason);
    return std::unexpected(*error_);
  }
  bool Failed(const std::string& reason, const qor::errors::Sentinel& kind = ErrInvalidJson) {
    (void)Fail(reason, kind);
    return false;
  }

  // What stands at the current position, for messages.
  std::string Describe() const {
    if (pos_ >= in_.size()) return "end of input";
    return "character " + qor::text::QuoteRune(in_[pos_]);
  }

  void Space() {
    while (pos_ < in_.size()) {
      const char c = in_[pos_];
      // Counting lines here is enough, because a raw line feed inside a string is refused. A
      // carriage return alone does not start a line.
      if (c == '\n') {
        ++line_;
        line_start_ = pos_ + 1;
      } else if (c != ' ' && c != '\t' && c != '\r') {
        return;
      }
      ++pos_;
    }
  }

  bool Expect(char c, std::string_view what) {
    Space();
    if (pos_ < in_.size() && in_[pos_] == c) {
      ++pos_;
      return true;
    }
    return Failed("expected " + std::string(what) + ", found " + Describe());
  }

  bool Value(Json& out, std::size_t depth) {
    Space();
    // Arrays and objects count as values too, so "[1,2,3,4]" uses five. The check comes before the
    // value is parsed, so the one that exceeds the limit is never read.
    if (++values_ > limits_.max_values) {
      return Failed("more than " + std::to_string(limits_.max_values) + " values", ErrJsonLimit);
    }
    out.at = Here();
    out.offset = pos_;
    if (pos_ >= in_.size()) return Failed("expected a value, found end of input");
    const char c = in_[pos_];
    if (c == '[' || c == '{') {
      // `depth` is the number of containers around this value, 0 for the root. With a limit of 64
      // the 65th bracket is refused before the recursive call, which bounds the stack.
      if (depth >= limits_.max_depth) {
        return Failed("nesting deeper than " + std::to_string(limits_.max_depth) + " levels",
                      ErrJsonLimit);
      }
      return c == '[' ? Array(out, depth + 1) : Object(out, depth + 1);
    }
    bool ok;
    if (c == '"') {
      out.kind = Json::Kind::kString;
      ok = String(out.text);
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      out.kind = Json::Kind::kNumber;
      ok = Number();
      out.text = std::string(in_.substr(out.offset, pos_ - out.offset));
    } else {
      ok = Literal(out);
    }
    out.size = pos_ - out.offset;
    return ok;
  }

  bool Array(Json& out, std::size_t depth) {
    out.kind = Json::Kind::kArray;
    ++pos_;
    Space();
    if (pos_ < in_.size() && in_[pos_] == ']') {
      ++pos_;
      return true;
    }
    while (true) {
      // The element is parsed in place. The reference stays valid during the recursion, since that
      // fills only the element's own vectors and never grows this one.
      out.items.emplace_back();
      if (!Value(out.items.back(), depth)) return false;
      Space();
      if (pos_ < in_.size() && in_[pos_] == ',') {
        ++pos_;
        // Goes straight back to Value, which does not accept ']', so a trailing comma as in "[1,]"
        // is an error.
        continue;
      }
      return Expect(']', "',' or ']' after an array element");
    }
  }

  bool Object(Json& out, std::size_t depth) {
    out.kind = Json::Kind::kObject;
    ++pos_;
    Space();
    if (pos_ < in_.size() && in_[pos_] == '}') {
      ++pos_;
      return true;
    }
    while (true) {
      Space();
      Json::Member& m = out.members.emplace_back();
      m.at = Here();
      if (pos_ >= in_.size() || in_[pos_] != '"') {
        return Failed("expected a member name in double quotes, found " + Describe());
      }
      m.offset = pos_;
      if (!String(m.key)) return false;
      m.size = pos_ - m.offset;
      // The value gets the depth the object passed on, so a member nests exactly as an array
      // element does.
      if (!Expect(':', "':' after a member name") || !Value(m.value, depth)) return false;
      Space();
      if (pos_ < in_.size() && in_[pos_] == ',') {
        ++pos_;
        continue;
      }
      return Expect('}', "',' or '}' after an object member");
    }
  }

  bool Literal(Json& out) {
    for (const std::string_view word : {"true", "false", "null"}) {
      // Compares only the word's own length, so "truex" matches here and the caller then refuses
      // the "x". Near the end of the input substr returns fewer bytes and the comparison fails.
      if (in_.substr(pos_, word.size()) == word) {
        out.kind = word == "null" ? Json::Kind::kNull : Json::Kind::kBool;
        out.text = std::string(word);
        pos_ += word.size();
        return true;
      }
    }
    return Failed("expected a value, found " + Describe());
  }

  bool Digits() {
    const std::size_t start = pos_;
    while (pos_ < in_.size() && in_[pos_] >= '0' && in_[pos_] <= '9') ++pos_;
    return pos_ > start;
  }

  // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
  bool Number() {
    // Value has already seen '-' or a digit here, so this read is in range.
    if (in_[pos_] == '-') ++pos_;
    if (pos_ < in_.size() && in_[pos_] == '0') {
      ++pos_;
      // The cursor is on the second digit, so "01" is reported at column 2. A single zero passes,
      // as in "-0" or "0.5".
      if (pos_ < in_.size() && in_[pos_] >= '0' && in_[pos_] <= '9') {
        return Failed("a number with a leading zero");
      }
    } else if (!Digits()) {
      return Failed("expected a digit, found " + Describe());
    }
    if (pos_ < in_.size() && in_[pos_] == '.') {
      ++pos_;
      if (!Digits()) return Failed("expected a digit after '.', found " + Describe());
    }
    if (pos_ < in_.size() && (in_[pos_] == 'e' || in_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < in_.size() && (in_[pos_] == '+' || in_[pos_] == '-')) ++pos_;
      if (!Digits()) return Failed("expected a digit in the exponent, found " + Describe());
    }
    return true;
  }

  std::optional<std::uint32_t> Hex4() {
    // `pos_` never exceeds the input's size, so the subtraction cannot wrap. On failure the cursor
    // stays at the first of the four places, and the error points there.
    if (in_.size() - pos_ < 4) return std::nullopt;
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const char c = in_[pos_ + i];
      int d;
      if (c >= '0' && c <= '9') {
        d = c - '0';
      } else if (c >= 'a' && c <= 'f') {
        d = c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        d = c - 'A' + 10;
      } else {
        return std::nullopt;
      }
      v = v << 4 | static_cast<std::uint32_t>(d);
    }
    pos_ += 4;
    return v;
  }

  // Splits the code point into groups of six bits behind a lead byte that tells the length. U+00E9
  // gives 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9. Escape has already refused lone surrogates
  // and joined pairs.
  static void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | cp >> 6));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | cp >> 12));
      out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | cp >> 18));
      out.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }

  bool Escape(std::string& out) {
    // String has checked that a byte follows the backslash.
    const char c = in_[pos_++];
    switch (c) {
      case '"':
      case '\\':
      case '/':
        out.push_back(c);
        return true;
      case 'b':
        out.push_back('\b');
        return true;
      case 'f':
        out.push_back('\f');
        return true;
      case 'n':
        out.push_back('\n');
        return true;
      case 'r':
        out.push_back('\r');
        return true;
      case 't':
        out.push_back('\t');
        return true;
      case 'u':
        break;
      default:
        // Steps back so that the error names the column of the escape character, not the one after
        // it.
        --pos_;
        return Failed("unknown escape: \\ before character " + qor::text::QuoteRune(c));
    }
    const auto unit = Hex4();
    if (!unit) return Failed("expected four hex digits after \\u");
    std::uint32_t cp = *unit;
    if (cp >= 0xDC00 && cp <= 0xDFFF)
      return Failed("a low surrogate \\u escape without a high one");
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (in_.substr(pos_, 2) != "\\u") return Failed("a high surrogate \\u escape alone");
      pos_ += 2;
      const auto low = Hex4();
      if (!low || *low < 0xDC00 || *low > 0xDFFF) {
        return Failed("a high surrogate \\u escape not followed by a low one");
      }
      cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
    }
    AppendUtf8(out, cp);
    return true;
  }

  // One UTF-8 encoded character that is not ASCII.
  bool Utf8(std::string& out) {
    const std::size_t n = Utf8Length(in_.substr(pos_));
    if (n == 0) return Failed("a byte that is not UTF-8");
    out.append(in_.substr(pos_, n));
    pos_ += n;
    return true;
  }

  bool String(std::string& out) {
    ++pos_;  // the opening quote
    while (true) {
      if (pos_ >= in_.size()) return Failed("a string without its closing quote");
      const char c = in_[pos_];
      // The unsigned copy keeps bytes from 0x80 up from comparing as negative and being taken for
      // control characters.
      const auto u = static_cast<unsigned char>(c);
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (u < 0x20) return Failed("a control character in a string; it must be escaped");
      if (c == '\\') {
        ++pos_;
        if (pos_ >= in_.size()) return Failed("a string without its closing quote");
        if (!Escape(out)) return false;
      } else if (u >= 0x80) {
        if (!Utf8(out)) return false;
      } else {
        out.push_back(c);
        ++pos_;
      }
    }
  }

  std::string_view in_;
  JsonLimits limits_;
  // `line_start_` is the offset of the current line's first byte.
  std::size_t pos_ = 0, line_ = 1, line_start_ = 0, values_ = 0;
  std::optional<Error> error_;
};

}  // namespace

// Scans the members in order, so a lookup takes time linear in their number. Values that are not
// objects have no members and also yield the shared null, so lookups can be chained through absent
// names. A caller cannot tell an absent member from an explicit null this way.
const Json& Json::operator[](std::string_view key) const {
  static const Json missing;
  for (const Member& m : members) {
    if (m.key == key) return m.value;
  }
  return missing;
}

qor::errors::Result<Json> ReadJson(std::string_view input, JsonLimits limits) {
  return Reader(input, limits).Document();
}

std::string_view KindName(Json::Kind kind) {
  switch (kind) {
    case Json::Kind::kNull:
      return "null";
    case Json::Kind::kBool:
      return "a boolean";
    case Json::Kind::kNumber:
      return "a number";
    case Json::Kind::kString:
      return "a string";
    case Json::Kind::kArray:
      return "an array";
    case Json::Kind::kObject:
      return "an object";
  }
  return "a value";
}

std::size_t Utf8Length(std::string_view s) {
  if (s.empty()) return 0;
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = b(0);
  if (lead < 0x80) return 1;
  std::size_t n;
  unsigned char lo = 0x80, hi = 0xBF;
  // C0 and C1 are left out because they could only begin overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    // The second byte alone decides these cases: E0 below A0 would be overlong, and ED above 9F
    // would encode a surrogate.
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    // F0 below 90 would be overlong, and F4 above 8F would pass U+10FFFF.
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  // The length is tested first, so the reads of later bytes stay inside `s`.
  if (s.size() < n || b(1) < lo || b(1) > hi) return 0;
  for (std::size_t i = 2; i < n; ++i) {
    if (b(i) < 0x80 || b(i) > 0xBF) return 0;
  }
  return n;
}

bool IsUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = Utf8Length(s.substr(i));
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string_view Utf8Prefix(std::string_view s, std::size_t n) {
  // Past this test s[n] exists. The loop then steps back while the first byte cut off is a
  // continuation byte: for "a", C3 A9, E2 82 AC and n = 5 it goes from AC over 82 to E2 and keeps
  // 3 bytes.
  if (n >= s.size()) return s;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return s.substr(0, n);
}

}  // namespace pellar
