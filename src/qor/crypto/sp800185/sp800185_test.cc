/*
 * Checks the encodings byte for byte, then the hashes built on them, through the exported
 * functions and so on whichever sponge the build selects. The hash tests compare with published
 * samples first, then test properties that samples alone do not show: when cSHAKE becomes SHAKE,
 * how outputs of different lengths relate, and that the way bytes are split into tuple elements
 * changes the result.
 */
#include "qor/crypto/sp800185/sp800185.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qor/hex/hex.h"

namespace qor::sp800185 {
namespace {

// Counts up from `first`, one byte at a time, wrapping after 255; Seq(0x10, 6) is the bytes 0x10
// to 0x15.
Bytes Seq(std::uint8_t first, std::size_t n) {
  Bytes out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(first + i);
  return out;
}

TEST(SP800185EncodingTest, IntegerEncodings) {
  struct Case {
    std::uint64_t x;
    const char* left;
    const char* right;
  };
  // The values sit where the width changes: 255 is the last to fit one byte and 256 the first to
  // need two. Zero still takes one byte, and the last two cases fill all eight.
  const Case cases[] = {
      {0, "0100", "0001"},
      {1, "0101", "0101"},
      {255, "01ff", "ff01"},
      {256, "020100", "010002"},
      {384, "020180", "018002"},  // right_encode(384) closes every profile message
      {0x0102030405060708, "080102030405060708", "010203040506070808"},
      {UINT64_MAX, "08ffffffffffffffff", "ffffffffffffffff08"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hex::Encode(leftEncodeSP800185Profile(c.x)), c.left) << c.x;
    EXPECT_EQ(hex::Encode(rightEncodeSP800185Profile(c.x)), c.right) << c.x;
  }
}

TEST(SP800185EncodingTest, EncodeStringPrefixesTheBitLength) {
  EXPECT_EQ(hex::Encode(encodeStringSP800185Profile({})), "0100");
  EXPECT_EQ(hex::Encode(encodeStringSP800185Profile(Bytes{0xab})), "0108ab");
  // 31 bytes is 248 bits, one length byte; 32 bytes is 256 bits, two.
  EXPECT_EQ(hex::Encode(encodeStringSP800185Profile(Bytes(31, 0))).substr(0, 4), "01f8");
  EXPECT_EQ(hex::Encode(encodeStringSP800185Profile(Bytes(32, 0))).substr(0, 6), "020100");
  // 40 bytes is 320 bits, or 0x0140, so the prefix is 02 01 40 and the total 43 bytes.
  const Bytes forty = encodeStringSP800185Profile(Bytes(40, 0x5a));
  ASSERT_EQ(forty.size(), 43u);
  EXPECT_EQ(hex::Encode(ByteView(forty).first(4)), "0201405a");
}

// The cSHAKE256 and TupleHash256 samples published with NIST SP 800-185.
TEST(SP800185HashTest, NISTCSHAKE256Samples) {
  EXPECT_EQ(hex::Encode(CSHAKE256(Seq(0, 4), 64, "", "Email Signature")),
            "d008828e2b80ac9d2218ffee1d070c48b8e4c87bff32c9699d5b6896eee0edd1"
            "64020e2be0560858d9c00c037e34a96937c561a74c412bb4c746469527281c8c");
  // The input is longer than the 136-byte rate, so absorbing it takes a permutation partway
  // through: 200 is 136 + 64.
  EXPECT_EQ(hex::Encode(CSHAKE256(Seq(0, 200), 64, "", "Email Signature")),
            "07dc27b11e51fbac75bc7b3c1d983e8b4b85fb1defaf218912ac86430273091"
            "727f42b17ed1df63e8ec118f04b23633c1dfb1574c8fb55cb45da8e25afb092bb");
}

TEST(SP800185HashTest, NISTTupleHash256Samples) {
  const std::vector<Bytes> two = {Seq(0x00, 3), Seq(0x10, 6)};
  const std::vector<Bytes> three = {Seq(0x00, 3), Seq(0x10, 6), Seq(0x20, 9)};
  EXPECT_EQ(hex::Encode(TupleHash256(two, 64, "")),
            "cfb7058caca5e668f81a12a20a2195ce97a925f1dba3e7449a56f82201ec6073"
            "11ac2696b1ab5ea2352df1423bde7bd4bb78c9aed1a853c78672f9eb23bbe194");
  // The tuple is the same as above, so the different digest comes from the customisation string
  // alone.
  EXPECT_EQ(hex::Encode(TupleHash256(two, 64, "My Tuple App")),
            "147c2191d5ed7efd98dbd96d7ab5a11692576f5fe2a5065f3e33de6bba9f3aa1"
            "c4e9a068a289c61c95aab30aee1e410b0b607de3620e24a4e3bf9852a1d4367e");
  EXPECT_EQ(hex::Encode(TupleHash256(three, 64, "My Tuple App")),
            "45000be63f9b6bfd89f54717670f69a9bc763591a4f05c50d68891a744bcc6e7"
            "d6d5b5e82c018da999ed35b0bb49c9678e526abd8e85c13ed254021db9e790ce");
}

TEST(SP800185HashTest, EmptyNameAndCustomisationIsSHAKE256) {
  EXPECT_EQ(hex::Encode(CSHAKE256({}, 32, "", "")),
            "46b9dd2b0ba88d13233b3feb743eeb243fcd52ea62b81b82b50c27646ed5762f");
  // A function name alone already makes it cSHAKE, not SHAKE.
  EXPECT_NE(CSHAKE256({}, 32, "N", ""), CSHAKE256({}, 32, "", ""));
}

TEST(SP800185HashTest, OutputLengths) {
  // A length of zero is valid and gives an empty result.
  EXPECT_TRUE(CSHAKE256(Seq(0, 4), 0, "", "Email Signature").empty());
  // An XOF: a shorter output is a prefix of a longer one, across the 136-byte rate too.
  const Bytes longer = CSHAKE256(Seq(0, 4), 300, "", "Email Signature");
  const Bytes shorter = CSHAKE256(Seq(0, 4), 64, "", "Email Signature");
  ASSERT_EQ(longer.size(), 300u);
  EXPECT_EQ(Bytes(longer.begin(), longer.begin() + 64), shorter);
  // TupleHash binds L into the message, so its outputs are not prefixes of each other.
  const std::vector<Bytes> two = {Seq(0x00, 3), Seq(0x10, 6)};
  const Bytes t48 = TupleHash256(two, 48, "");
  const Bytes t64 = TupleHash256(two, 64, "");
  // The closing bytes differ: right_encode(384) is 01 80 02, while right_encode(512) is 02 00 02.
  EXPECT_NE(t48, Bytes(t64.begin(), t64.begin() + 48));
}

TEST(SP800185HashTest, TupleMessageKeepsElementBoundaries) {
  // The same concatenated bytes split differently give different messages.
  const std::vector<Bytes> a = {Bytes{1, 2}, Bytes{3}};
  const std::vector<Bytes> b = {Bytes{1}, Bytes{2, 3}};
  const std::vector<Bytes> c = {Bytes{1, 2, 3}, Bytes{}};
  // Read as 01 10 (16 bits) and 01 02, then 01 08 (8 bits) and 03, then 01 80 02 for the 384
  // output bits.
  EXPECT_EQ(hex::Encode(TupleHashMessage(a, 48)), "01100102010803018002");
  EXPECT_EQ(hex::Encode(TupleHashMessage(b, 48)), "01080101100203018002");
  // The empty element still adds its own 01 00, so it is not lost between the three bytes 01 02 03
  // and the closing 01 80 02.
  EXPECT_EQ(hex::Encode(TupleHashMessage(c, 48)), "01180102030100018002");
  EXPECT_NE(TupleHash256(a, 48, "S"), TupleHash256(b, 48, "S"));
  EXPECT_NE(TupleHash256(a, 48, "S"), TupleHash256(c, 48, "S"));
}

}  // namespace
}  // namespace qor::sp800185
