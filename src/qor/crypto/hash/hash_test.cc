/*
 * Checks digests against known SHA-256 values, checksums as the last n bytes of the digest, and
 * the conversion to a 20-byte hash, including the error returned for other lengths.
 */
#include "qor/crypto/hash/hash.h"

#include <gtest/gtest.h>

#include <string_view>

#include "qor/hex/hex.h"
#include "testing/bytes.h"

namespace qor::hash {
namespace {

using qor::testing::FromText;

TEST(HashTest, DigestAndChecksumAreTheTailOfSha256) {
  EXPECT_EQ(hex::Encode(ComputeHash256Array(FromText("abc"))),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(hex::Encode(ComputeHash256Array({})),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(hex::Encode(Checksum(FromText("abc"), 4)), "f20015ad");
  EXPECT_EQ(hex::Encode(Checksum(FromText("abc"), 0)), "");
  // Asking for 33 bytes, one more than the digest has, gives the whole 32.
  EXPECT_EQ(Checksum(FromText("abc"), 33).size(), 32u);
}

TEST(HashTest, ToHash160TakesExactlyTwentyBytes) {
  Bytes twenty(20);
  for (std::size_t i = 0; i < twenty.size(); ++i) twenty[i] = static_cast<std::uint8_t>(i + 1);
  const auto ok = ToHash160(twenty);
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(Bytes(ok->begin(), ok->end()), twenty);

  // The rejected lengths are zero, one either side of 20, and the 32 of a full SHA-256 digest.
  for (const std::size_t n : {0u, 19u, 21u, 32u}) {
    const auto bad = ToHash160(Bytes(n, 7));
    ASSERT_FALSE(bad.has_value());
    EXPECT_TRUE(bad.error().Is(ErrInvalidHashLen));
    EXPECT_EQ(bad.error().Text(),
              "invalid hash length: expected 20 bytes but got " + std::to_string(n));
  }
}

}  // namespace
}  // namespace qor::hash
