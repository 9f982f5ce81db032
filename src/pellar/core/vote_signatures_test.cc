/*
 * Checks the BLS rows from three sides: each row agrees with itself, the shared message is the
 * expected position, and the first row equals written bytes. The first test decodes a row's hex
 * back into a key, a public key and a signature, so it covers encoding and signing together. It
 * would still pass if key bytes after the first changed, which the pinned row catches.
 */
#include "pellar/core/vote_signatures.h"

#include <gtest/gtest.h>

#include <string>

#include "pellar/core/vote_messages.h"
#include "qor/crypto/bls/bls.h"
#include "qor/hex/hex.h"
#include "testing/rows.h"
#include "testing/strings.h"

namespace pellar {
namespace {

using qor::testing::Keys;
using qor::testing::Text;

namespace bls = qor::bls;

TEST(VoteSignaturesTest, RowsHoldMatchingKeysMessageAndSignatures) {
  const std::vector<Row> rows = voteSignatures();
  ASSERT_EQ(rows.size(), 3u);
  // Row 0 sets the message that the other rows must repeat, as all three keys sign the same bytes.
  const std::string message = Text(rows[0], "message");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    EXPECT_EQ(Keys(row), (std::vector<std::string>{"message", "name", "pk", "sig", "sk"}));
    EXPECT_EQ(Text(row, "name"), "vote_sig/" + std::to_string(i));

    const std::string& sk = Text(row, "sk");
    const std::string& pk = Text(row, "pk");
    const std::string& sig = Text(row, "sig");
    // Hex lengths of 32, 48 and 96 bytes; they are asserted because the code below indexes and
    // decodes the texts.
    ASSERT_EQ(sk.size(), 64u);
    ASSERT_EQ(pk.size(), 96u);
    ASSERT_EQ(sig.size(), 192u);
    EXPECT_EQ(sk.substr(0, 2), qor::testing::Cat("0", std::to_string(i + 1)));
    // In the compressed BLS12-381 encoding the top bit of the first byte marks compression and the
    // next one the point at infinity. A first digit of 8 to b (binary 10xx) means compressed and
    // not infinity.
    EXPECT_NE(std::string("89ab").find(pk[0]), std::string::npos) << pk;
    EXPECT_NE(std::string("89ab").find(sig[0]), std::string::npos) << sig;
    EXPECT_EQ(Text(row, "message"), message);

    // Everything decodes, re-encodes to the same text and agrees: the key with its public key,
    // the public key with the signature over the message.
    const auto key = bls::SecretKeyFromBytes(*qor::hex::Decode(sk));
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(qor::hex::Encode(bls::SecretKeyToBytes(*key)), sk);
    EXPECT_EQ(qor::hex::Encode(bls::PublicKeyToCompressedBytes(key->PublicKey())), pk);
    const auto public_key = bls::PublicKeyFromCompressedBytes(*qor::hex::Decode(pk));
    const auto signature = bls::SignatureFromBytes(*qor::hex::Decode(sig));
    ASSERT_TRUE(public_key.has_value() && signature.has_value());
    const qor::Bytes msg = *qor::hex::Decode(message);
    EXPECT_TRUE(bls::Verify(*public_key, *signature, msg));

    // One bit changed in each byte of the message, a different bit for each byte and row.
    for (std::size_t j = 0; j < msg.size(); ++j) {
      qor::Bytes changed = msg;
      // Row 0 flips bit 0 of byte 0 and bit 1 of byte 1; row 2 flips bit 1 of byte 7, as (7 + 2) %
      // 8 = 1.
      changed[j] ^= static_cast<std::uint8_t>(1u << ((j + i) % 8));
      EXPECT_FALSE(bls::Verify(*public_key, *signature, changed)) << "row " << i << " byte " << j;
    }
  }
}

TEST(VoteSignaturesTest, MessageIsTheFullPositionAtHeight42Round1) {
  // The rows are a temporary that ends with this statement, so the text is copied out.
  const std::string message = Text(voteSignatures()[0], "message");
  ASSERT_EQ(message.size(), 452u);
  // Height 42 is 0x2a in 8 big-endian bytes at digit 42 + 64 = 106, after the fixed start and the
  // chain ID; the 4-byte round follows.
  EXPECT_EQ(message.substr(106, 16), "000000000000002a");
  EXPECT_EQ(message.substr(122, 8), "00000001");
  EXPECT_EQ(message.substr(130, 64), qor::hex::Encode(id(0x04, 0xCA).bytes));
  EXPECT_EQ(message.substr(194, 64), qor::hex::Encode(id(0x05, 0xCB).bytes));
  EXPECT_EQ(message.substr(42, 64), qor::hex::Encode(id(0x01, 0xC1).bytes));
  EXPECT_EQ(message.substr(450), "01");
}

// The written bytes of the first row; any change to the key constants or an encoding shows here.
TEST(VoteSignaturesTest, FirstRowIsPinned) {
  const Row row = voteSignatures()[0];
  // For key 0, byte j is j XOR 0x5c: byte 1 gives 5d, byte 4 gives 58, byte 31 gives 43. Byte 0
  // would be 5c but is overwritten with 01.
  EXPECT_EQ(Text(row, "sk"), "015d5e5f58595a5b54555657505152534c4d4e4f48494a4b4445464740414243");
  EXPECT_EQ(Text(row, "pk"),
            "834906e64557ebb9f0185260c964e92751cf9910db9d571a48f02dc856c2e6da31b9fd78134ec48277bc55"
            "b58628754d");
  // The signature can be pinned because BLS signing uses no randomness: the same key and message
  // give the same bytes.
  EXPECT_EQ(Text(row, "sig"),
            "a0f17cfbf6f38acb319ca06b876f40ab95ec6e48b81825f9eaf64bbbc6f599e5cd87736e44977e67faa88f"
            "11825a07bb04abd302c13d51571e30d0e8b50a01f4aaf34831d0294ceff05139e4af16747a3944a82721c5"
            "38f0e3a530e01d6ce865");
}

}  // namespace
}  // namespace pellar
