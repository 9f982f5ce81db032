// A strict, bounded JSON reader (RFC 8259) for corpus files written by anyone, and for the public
// test-vector suites.
//
// The grammar is exact: no comments, no trailing commas, no leading zeros or plus signs, no
// unescaped control characters, no byte order mark, UTF-8 only, escapes limited to the standard
// ones with surrogate pairs matched. Numbers are kept as written, so a 64-bit integer never passes
// through floating point. The reader never recurses deeper than `max_depth` and keeps at most
// `max_values` values; input beyond either is refused with a limit error, not parsed further.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qor/errors/error.h"

namespace pellar {

// Every syntax error wraps ErrInvalidJson; input beyond the reader's limits wraps ErrJsonLimit.
// Both texts continue with "line L, column C: " and the reason; columns count bytes from 1.
extern const qor::errors::Sentinel ErrInvalidJson;
extern const qor::errors::Sentinel ErrJsonLimit;

struct JsonPlace {
  std::size_t line = 1, column = 1;
};

struct Json {
  enum class Kind : std::uint8_t { kNull, kBool, kNumber, kString, kArray, kObject };
  struct Member;

  Kind kind = Kind::kNull;
  JsonPlace at;                      // where the value begins
  std::size_t offset = 0, size = 0;  // the value's bytes in the input, for strings and numbers
  std::string text;                  // a string's decoded value; a number or literal as written
  std::vector<Json> items;           // an array's values
  std::vector<Member> members;       // an object's members, in input order, repeats kept

  // The value of the first member named `key`, or a null value when there is none.
  const Json& operator[](std::string_view key) const;
};

struct Json::Member {
  std::string key;
  JsonPlace at;                      // where the key begins
  std::size_t offset = 0, size = 0;  // the key's bytes in the input, quotes included
  Json value;
};

struct JsonLimits {
  std::size_t max_depth = 64;        // arrays and objects nested inside one another
  std::size_t max_values = 1 << 17;  // values of every kind, members' values included
};

// The length in bytes of the one UTF-8 encoded character `s` begins with, checked strictly as the
// reader checks texts (no overlong forms, no surrogates, nothing above U+10FFFF); 0 when `s` is
// empty or does not begin with one.
std::size_t Utf8Length(std::string_view s);

// True when `s` is well-formed UTF-8 throughout, as every text of a JSON document must be.
bool IsUtf8(std::string_view s);

// The longest beginning of the UTF-8 text `s` that is at most `n` bytes and ends between two
// characters: a text cut there stays UTF-8.
std::string_view Utf8Prefix(std::string_view s, std::size_t n);

[[nodiscard]] qor::errors::Result<Json> ReadJson(std::string_view input, JsonLimits limits = {});

// The kind as a noun for messages: "null", "a boolean", "a number", "a string", "an array",
// "an object".
std::string_view KindName(Json::Kind kind);

}  // namespace pellar
