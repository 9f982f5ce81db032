#include "pellar/diff/random_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pellar/diff/protocol.h"
#include "pellar/diff/shrink.h"
#include "pellar/json_reader.h"

namespace pellar::diff {
namespace {

using cases::Kind;

bool LowerHex(const std::string& s) {
  return s.size() % 2 == 0 && std::all_of(s.begin(), s.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// A decimal number as the protocol writes one: digits, '-' first only when `negative` may be,
// no leading zeros, no "-0".
bool Decimal(const std::string& s, bool negative) {
  const std::string digits = negative && s.starts_with('-') ? s.substr(1) : s;
  return !digits.empty() && std::all_of(digits.begin(), digits.end(), ::isdigit) &&
         (digits == "0" ? digits.size() == s.size() : digits[0] != '0');
}

// What is wrong with `line` as a request of the protocol a wrapper is written against, read
// without this program's own request reader: "" when nothing is. A line is one UTF-8 JSON object
// of "id", "op" and "in"; "in" holds exactly the operation's input keys, each of its kind (bytes
// and lists as lower-case hex of their length or width, texts as strings, narrow integers as
// numbers within their width, 64-bit ones as decimal strings); the lists of one request (node IDs,
// keys, signatures; a profile's lists of one-byte identifiers stand alone) have as many items
// each, and a certificate's "votes" are whole vote records, "vote_count" of them.
std::string Fault(const std::string& line) {
  if (line.find('\n') != std::string::npos) return "a line feed inside the line";
  const auto doc = ReadJson(line);
  if (!doc) return std::string(doc.error().Text());
  if (doc->kind != Json::Kind::kObject || doc->members.size() != 3) return "not {id, in, op}";
  const Json &id = (*doc)["id"], &op_name = (*doc)["op"], &in = (*doc)["in"];
  if (id.kind != Json::Kind::kNumber || !Decimal(id.text, false)) return "id";
  if (op_name.kind != Json::Kind::kString) return "op";
  const cases::Operation* op = cases::FindOperation(op_name.text);
  if (op == nullptr) return "unknown op";
  if (in.kind != Json::Kind::kObject || in.members.size() != op->inputs.size()) return "in";
  std::vector<std::size_t> list_items;
  std::size_t vote_count = 0, records = 0;
  for (const cases::Key& key : op->inputs) {
    const std::string name(key.name);
    const Json& v = in[name];
    const std::string& t = v.text;
    const bool string = v.kind == Json::Kind::kString;
    switch (key.kind) {
      case Kind::kHex:
        if (!string || !LowerHex(t) || (key.bytes != 0 && t.size() != 2 * key.bytes))
          return name + " is not bytes of its length";
        if (name == "votes") {
          const auto b = *qor::hex::Decode(t);
          for (std::size_t at = 0; at < b.size(); ++records) {
            if (b.size() - at < 25 || b[at + 20] > 1) return "votes cut inside a record";
            const std::size_t sig = std::size_t{b[at + 21]} << 24 | std::size_t{b[at + 22]} << 16 |
                                    std::size_t{b[at + 23]} << 8 | b[at + 24];
            if (b.size() - at - 25 < sig) return "votes cut inside a signature";
            at += 25 + sig;
          }
        }
        break;
      case Kind::kHexList:
        if (!string || !LowerHex(t) || t.size() % (2 * key.bytes) != 0)
          return name + " is not a list of its width";
        if (key.bytes > 1) list_items.push_back(t.size() / (2 * key.bytes));
        break;
      case Kind::kText:
        if (!string) return name + " is not a text";
        break;
      case Kind::kBool:
        if (v.kind != Json::Kind::kBool) return name + " is not a boolean";
        break;
      case Kind::kU64:
      case Kind::kI64:
        if (!string || !Decimal(t, key.kind == Kind::kI64))
          return name + " is not a decimal string";
        break;
      default: {
        const unsigned long long max = key.kind == Kind::kU8    ? 0xff
                                       : key.kind == Kind::kU16 ? 0xffff
                                                                : 0xffffffff;
        if (v.kind != Json::Kind::kNumber || !Decimal(t, false) || t.size() > 10 ||
            std::stoull(t) > max) {
          return name + " is not a number of its width";
        }
        if (name == "vote_count") vote_count = std::stoull(t);
      }
    }
  }
  if (std::adjacent_find(list_items.begin(), list_items.end(), std::not_equal_to<>()) !=
      list_items.end()) {
    return "paired lists of different lengths";
  }
  if (vote_count != records) return "vote_count is not the number of vote records";
  return "";
}

TEST(RandomCasesTest, EveryRequestFollowsTheProtocol) {
  std::vector<const cases::Operation*> all;
  for (const cases::Operation& op : cases::Operations()) all.push_back(&op);
  std::uint64_t id = 1;
  for (std::uint64_t seed = 1; seed <= 6; ++seed) {
    RandomCases random(seed, all);
    for (int i = 0; i < 2000; ++i) {
      const DiffCase c = random.Next();
      const std::string line = RequestLine(id++, *c.op, c.inputs);
      ASSERT_EQ(Fault(line), "") << "seed " << seed << ": " << line;
      // The shrinker's candidates go out as well, those this library takes as a case.
      if (i % 40 != 0) continue;
      for (const Row& smaller : Shrink(*c.op, c.inputs)) {
        if (!c.op->Run(smaller)) continue;
        const std::string candidate = RequestLine(id++, *c.op, smaller);
        ASSERT_EQ(Fault(candidate), "") << "seed " << seed << ", shrinking: " << candidate;
      }
    }
  }
}

// The shrinker cuts texts between characters, and this library takes no text that is not UTF-8
// as a case, so that no such text is ever sent.
TEST(RandomCasesTest, TextsAreCutBetweenCharacters) {
  const cases::Operation* op = cases::FindOperation("node_id_unmarshal_json");
  ASSERT_NE(op, nullptr);
  const Row in{{"json", std::string("\"\xc3\xa9\xe2\x82\xac\"")}, {"target", std::string(40, '0')}};
  for (const Row& smaller : Shrink(*op, in)) {
    EXPECT_TRUE(IsUtf8(std::get<std::string>(smaller.at("json"))))
        << std::get<std::string>(smaller.at("json"));
  }
  const Row cut{{"json", std::string("\"\xc3")}, {"target", std::string(40, '0')}};
  const auto refused = op->Run(cut);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().Is(cases::ErrMalformedCase)) << refused.error().Text();
}

}  // namespace
}  // namespace pellar::diff
