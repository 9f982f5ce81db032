/*
 * Serialises rows to JSON in two layouts, an indented array and a compact single line. Both build
 * on the same appenders for quoted text and for values, so a value is spelled the same way in
 * each. The appenders add to the end of the caller's string and leave what it already holds. Bytes
 * of 0x80 and above are copied without a check, so the output is UTF-8 only if the texts are.
 */
#include "pellar/json.h"

#include <charconv>
#include <string_view>

namespace pellar {

namespace {

void AppendText(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (const char ch : s) {
    // Where char is signed, a byte such as 0xC3 would be negative, pass the test for control
    // characters below and index kHex out of range.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\b':
        out += "\\b";
        continue;
      case '\f':
        out += "\\f";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\t':
        out += "\\t";
        continue;
      default:
        break;
    }
    if (c < 0x20 || c == '<' || c == '>' || c == '&') {
      out += "\\u00";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0f]);
    } else {
      out.push_back(ch);
    }
  }
  out.push_back('"');
}

template <class Int>
void AppendInteger(std::string& out, Int v) {
  // The longest results, 18446744073709551615 and -9223372036854775808, take 20 characters, so
  // to_chars cannot run out of room.
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, end);
}

void AppendValue(std::string& out, const Value& v) {
  if (const auto* s = std::get_if<std::string>(&v)) {
    AppendText(out, *s);
  } else if (const auto* u = std::get_if<std::uint64_t>(&v)) {
    AppendInteger(out, *u);
  } else if (const auto* i = std::get_if<std::int64_t>(&v)) {
    AppendInteger(out, *i);
  } else {
    out += std::get<bool>(v) ? "true" : "false";
  }
}

}  // namespace

std::string EncodeValue(const Value& value) {
  std::string out;
  AppendValue(out, value);
  return out;
}

std::string EncodeLine(const Row& row) {
  std::string out = "{";
  for (const auto& [key, value] : row) {
    // Only the opening brace makes the size 1, so a longer string already holds a member.
    if (out.size() > 1) out.push_back(',');
    AppendText(out, key);
    out.push_back(':');
    AppendValue(out, value);
  }
  out.push_back('}');
  return out;
}

std::string EncodeRows(const std::vector<Row>& rows) {
  if (rows.empty()) return "[]\n";
  std::string out = "[\n";
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (rows[r].empty()) {
      out += "  {}";
    } else {
      out += "  {\n";
      std::size_t m = 0;
      for (const auto& [key, value] : rows[r]) {
        out += "    ";
        AppendText(out, key);
        out += ": ";
        AppendValue(out, value);
        out += ++m < rows[r].size() ? ",\n" : "\n";
      }
      out += "  }";
    }
    out += r + 1 < rows.size() ? ",\n" : "\n";
  }
  out += "]\n";
  return out;
}

}  // namespace pellar
