// The corpus file form: a JSON array of rows, indented by two spaces per level, keys in ascending
// byte order, integers exact over 64 bits, ending in one line feed.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace pellar {

// A row value: a text, an unsigned or signed 64-bit integer, or a boolean.
using Value = std::variant<std::string, std::uint64_t, std::int64_t, bool>;

// One JSON object of a corpus file; std::map keeps the keys in ascending byte order.
using Row = std::map<std::string, Value>;

// The whole file: "[", the rows, "]" and a line feed. Texts use standard JSON escapes, with
// '<', '>' and '&' written as \u003c, \u003e and \u0026.
std::string EncodeRows(const std::vector<Row>& rows);

// One row on one line, as a protocol message: "{", the members in ascending key order as
// "key":value separated by ",", "}"; no whitespace and no line feed. Values as EncodeValue.
std::string EncodeLine(const Row& row);

// One value as EncodeRows writes it: a text in double quotes, escaped as above; an integer in
// decimal; true or false.
std::string EncodeValue(const Value& value);

}  // namespace pellar
