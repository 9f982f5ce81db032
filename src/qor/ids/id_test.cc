/*
 * Tests node ID text forms, ordering and parsing, including the exact message and sentinel of each
 * refusal. Most parsing tests start from a target holding Counting(), so that a value left alone,
 * a value reset to EmptyNodeID and a value parsed from the input can be told apart. The last test
 * feeds random and truncated input through the same entry point and accepts a success only if
 * marshalling the result reproduces the input.
 */
#include "qor/ids/id.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "qor/crypto/cb58/cb58.h"
#include "qor/crypto/hash/hash.h"
#include "testing/bytes.h"
#include "testing/strings.h"

namespace qor::ids {
namespace {

using qor::testing::FromText;

std::string ToText(const qor::Bytes& b) { return std::string(b.begin(), b.end()); }

// The second fixture voter: the number 2 in bytes 0 to 7, big-endian.
NodeID Voter2() {
  NodeID n;
  n.bytes[7] = 2;
  return n;
}

// Bytes 0xa0 to 0xb3, none of them zero, so the value differs from EmptyNodeID and Voter2() in
// every position.
NodeID Counting() {
  NodeID n;
  for (std::size_t i = 0; i < n.bytes.size(); ++i) n.bytes[i] = static_cast<std::uint8_t>(0xa0 + i);
  return n;
}

TEST(NodeIDTest, TextForms) {
  EXPECT_EQ(EmptyNodeID.String(), "NodeID-111111111111111111116DBWJs");
  EXPECT_EQ(Voter2().String(), "NodeID-111111126DzLvVpBBbrzgVAVXctcHw");
  for (const NodeID& n : {EmptyNodeID, Voter2(), Counting()}) {
    EXPECT_EQ(ToText(n.MarshalJSON()), testing::Cat("\"", n.String(), "\""));
    EXPECT_EQ(ToText(n.MarshalText()), n.String());
    EXPECT_EQ(n.Bytes(), qor::Bytes(n.bytes.begin(), n.bytes.end()));

    // Preset to another value, so for the first two IDs a parse that succeeded without storing
    // anything would be noticed.
    NodeID back = Counting();
    ASSERT_TRUE(back.UnmarshalJSON(n.MarshalJSON()).has_value());
    EXPECT_EQ(back, n);
    back = Counting();
    ASSERT_TRUE(back.UnmarshalText(n.MarshalJSON()).has_value());
    EXPECT_EQ(back, n);
    EXPECT_EQ(*NodeIDFromString(n.String()), n);
  }
}

TEST(NodeIDTest, OrdersAsUnsignedBytes) {
  NodeID a, b;
  a.bytes[19] = 1;
  b.bytes[19] = 2;
  EXPECT_LT(a, b);
  a = b = EmptyNodeID;
  // Read as signed, 0x80 would be -128 and sort before 0x7f. The larger last byte in a shows that
  // byte 0 decides first.
  a.bytes[0] = 0x7f;
  b.bytes[0] = 0x80;
  b.bytes[19] = 0;
  a.bytes[19] = 0xff;
  EXPECT_LT(a, b);
  EXPECT_EQ(Voter2(), Voter2());
}

// Failures before the text is parsed leave the target alone; later ones reset it to EmptyNodeID.
TEST(NodeIDTest, UnmarshalJSONErrors) {
  const std::string valid = Voter2().String();  // NodeID-111111126DzLvVpBBbrzgVAVXctcHw
  std::string changed = valid;
  // The replacement is still a Base58 digit, so decoding succeeds and only the checksum can fail.
  // Here the final w becomes x.
  changed.back() = changed.back() == 'x' ? 'y' : 'x';
  std::string outside = valid;
  // Zero is not in the Base58 alphabet, so this text fails before any checksum is compared.
  outside.back() = '0';
  // Well-formed cb58 with a correct checksum, so the payload length of 19 is the only fault left
  // to find.
  const std::string short19 = "NodeID-" + *cb58::Encode(qor::Bytes(19, 1));
  struct Case {
    std::string input;
    // A pointer, because Is() compares addresses and a copy of the sentinel would never match.
    const errors::Sentinel* sentinel;
    std::string message;
    bool resets;
  };
  // The first input is exactly 9 bytes, the longest refused as short; NodeID-111 has 10 and gets
  // as far as the quote check. In the quoted form, 111 decodes to three zero bytes, too few to
  // hold a checksum. The input of ten NUL bytes shows that the message quotes them all instead of
  // ending at the first.
  const Case cases[] = {
      {"\"NodeID-\"", &errShortNodeID, "insufficient NodeID length: expected to be > 9", false},
      {"", &errShortNodeID, "insufficient NodeID length: expected to be > 9", false},
      {"NodeID-111", &errMissingQuotes, "first and last characters should be quotes", false},
      {valid, &errMissingQuotes, "first and last characters should be quotes", false},
      {testing::Cat("\"", valid), &errMissingQuotes, "first and last characters should be quotes",
       false},
      {testing::Cat("\"", changed, "\""), &cb58::ErrBadChecksum, "invalid input checksum", true},
      {testing::Cat("\"", outside, "\""), &cb58::ErrBase58Decoding,
       "base58 decoding error: Invalid base58 digit ('0')", true},
      {"\"NodeID-111\"", &cb58::ErrMissingChecksum,
       "input string is smaller than the checksum size", true},
      {"\"NodeID-\"\"", &cb58::ErrBase58Decoding,
       "base58 decoding error: Invalid base58 digit ('\"')", true},
      {testing::Cat("\"", short19, "\""), &hash::ErrInvalidHashLen,
       "invalid hash length: expected 20 bytes but got 19", true},
      {testing::Cat("\"nodeid-", valid.substr(7), "\""), &ErrMissingPrefix,
       testing::Cat("ID: nodeid-", valid.substr(7), " is missing the prefix: NodeID-"), true},
      {testing::Cat("\"", std::string(10, '\0'), "\""), &ErrMissingPrefix,
       testing::Cat("ID: ", std::string(10, '\0'), " is missing the prefix: NodeID-"), true},
  };
  for (const Case& c : cases) {
    NodeID target = Counting();
    const errors::Status got = target.UnmarshalJSON(FromText(c.input));
    ASSERT_FALSE(got.has_value()) << c.input;
    EXPECT_EQ(got.error().Text(), c.message);
    EXPECT_TRUE(got.error().Is(*c.sentinel)) << c.input;
    EXPECT_EQ(target, c.resets ? EmptyNodeID : Counting()) << c.input;
  }

  NodeID target = Counting();
  EXPECT_TRUE(target.UnmarshalJSON(FromText("null")).has_value());
  EXPECT_EQ(target, Counting());
  // With quotes it is no longer the JSON null but a text of 6 bytes, refused as too short.
  EXPECT_FALSE(target.UnmarshalJSON(FromText("\"null\"")).has_value());
}

TEST(NodeIDTest, ParsingFunctions) {
  const auto missing = ShortFromPrefixedString("abc", "NodeID-");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().Text(), "ID: abc is missing the prefix: NodeID-");
  EXPECT_TRUE(missing.error().Is(ErrMissingPrefix));

  // The text of EmptyNodeID without its prefix, hence twenty zero bytes.
  const auto plain = ShortFromString("111111111111111111116DBWJs");
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(*plain, ShortID{});

  const auto short_id = ToShortID(qor::Bytes(21, 0));
  ASSERT_FALSE(short_id.has_value());
  EXPECT_EQ(short_id.error().Text(), "invalid hash length: expected 20 bytes but got 21");
}

// Random bytes, random texts behind the prefix and every truncation of a valid form: no crash,
// and success only when the input is the exact form of the node ID it yields.
TEST(NodeIDTest, MalformedInputNeverCrashes) {
  // A fixed seed makes a failing input reproducible.
  std::mt19937 rng(0x1d);
  // The 58 Base58 digits plus three characters that are not digits, so texts fail at the digit
  // check as well as at later ones.
  const std::string alphabet = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz0\"-";
  auto check = [](const std::string& json) {
    NodeID target = Counting();
    if (target.UnmarshalJSON(FromText(json)).has_value()) {
      EXPECT_TRUE(json == "null" || ToText(target.MarshalJSON()) == json) << json;
    }
  };
  for (std::size_t n = 0; n <= 64; ++n) {
    std::string raw(n, ' ');
    std::string text(n, ' ');
    for (std::size_t i = 0; i < n; ++i) {
      // The cast keeps the low 8 bits, so NUL, quotes and bytes above 0x7f can all occur.
      raw[i] = static_cast<char>(rng());
      text[i] = alphabet[rng() % alphabet.size()];
    }
    check(raw);
    check("\"" + raw + "\"");
    check("\"NodeID-" + text + "\"");
    EXPECT_FALSE(NodeIDFromString(raw).has_value());
  }
  const std::string valid = ToText(Counting().MarshalJSON());
  // The bound is inclusive so that the whole form is tried too. With n one short of the size,
  // adding the quote restores the valid form; at n equal to the size, the last call gets an empty
  // string.
  for (std::size_t n = 0; n <= valid.size(); ++n) {
    check(valid.substr(0, n));
    check(valid.substr(0, n) + "\"");
    check(valid.substr(n));
  }
}

}  // namespace
}  // namespace qor::ids
