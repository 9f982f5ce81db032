#include <gtest/gtest.h>

#include <vector>

#include "qor/crypto/sp800185/keccak_internal.h"
#include "qor/crypto/sp800185/sp800185.h"
#include "qor/hex/hex.h"

namespace qor::sp800185 {
namespace {

Bytes Seq(std::uint8_t first, std::size_t n) {
  Bytes out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(first + i);
  return out;
}

// SHAKE256 of nothing, and the cSHAKE256 and TupleHash256 samples published with NIST SP 800-185
// (the 200-byte input spans two blocks), on the sponge written here.
TEST(KeccakSpongeTest, StandardSamples) {
  EXPECT_EQ(hex::Encode(CSHAKE256On(KeccakSponge, {}, 32, "", "")),
            "46b9dd2b0ba88d13233b3feb743eeb243fcd52ea62b81b82b50c27646ed5762f");
  EXPECT_EQ(hex::Encode(CSHAKE256On(KeccakSponge, Seq(0, 4), 64, "", "Email Signature")),
            "d008828e2b80ac9d2218ffee1d070c48b8e4c87bff32c9699d5b6896eee0edd1"
            "64020e2be0560858d9c00c037e34a96937c561a74c412bb4c746469527281c8c");
  EXPECT_EQ(hex::Encode(CSHAKE256On(KeccakSponge, Seq(0, 200), 64, "", "Email Signature")),
            "07dc27b11e51fbac75bc7b3c1d983e8b4b85fb1defaf218912ac86430273091"
            "727f42b17ed1df63e8ec118f04b23633c1dfb1574c8fb55cb45da8e25afb092bb");
  const std::vector<Bytes> three = {Seq(0x00, 3), Seq(0x10, 6), Seq(0x20, 9)};
  EXPECT_EQ(hex::Encode(CSHAKE256On(KeccakSponge, TupleHashMessage(three, 64), 64, "TupleHash",
                                    "My Tuple App")),
            "45000be63f9b6bfd89f54717670f69a9bc763591a4f05c50d68891a744bcc6e7"
            "d6d5b5e82c018da999ed35b0bb49c9678e526abd8e85c13ed254021db9e790ce");
}

// Inputs of every length over three blocks, outputs around the block size, SHAKE and cSHAKE,
// against the build's own cSHAKE256 (OpenSSL's where there is OpenSSL).
TEST(KeccakSpongeTest, AgreesWithTheBuildsSpongeAcrossBlockBoundaries) {
  Bytes x;
  for (std::size_t n = 0; n <= 3 * 136 + 1; ++n) {
    for (const std::size_t out : {0u, 1u, 135u, 136u, 137u, 409u}) {
      EXPECT_EQ(CSHAKE256On(KeccakSponge, x, out, "", ""), CSHAKE256(x, out, "", ""))
          << n << " " << out;
      EXPECT_EQ(CSHAKE256On(KeccakSponge, x, out, "N", "S"), CSHAKE256(x, out, "N", "S"))
          << n << " " << out;
    }
    x.push_back(static_cast<std::uint8_t>(n * 29 + 3));
  }
}

}  // namespace
}  // namespace qor::sp800185
