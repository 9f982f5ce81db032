/*
 * Pins the element encodings as hex text, so that a change of byte order, width or list handling
 * shows before it reaches a profile digest.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qor/consensus/config/profile_hash_internal.h"
#include "qor/hex/hex.h"

namespace qor::config {
namespace {

TEST(ProfileHashElementTest, IntegersBigEndianListsByteByByteInOrder) {
  EXPECT_EQ(hex::Encode(u32BEProfile(0x01020304)), "01020304");
  EXPECT_EQ(hex::Encode(u32BEProfile(128)), "00000080");
  // 384 is 1 * 256 + 128, hence 01 80.
  EXPECT_EQ(hex::Encode(u16BEProfile(384)), "0180");
  const std::vector<ProofBackendID> backends = {ProofBackendSP1CompressedSTARK,
                                                ProofBackendRISC0SuccinctSTARK,
                                                ProofBackendRISC0SuccinctSTARK};
  EXPECT_EQ(hex::Encode(backendsToBytes(backends)), "212020");  // order and repeats kept
  EXPECT_EQ(hex::Encode(backendsToBytes({})), "");
  // 200 is 0xc8: the encoder writes an identifier's number without checking that it is a listed
  // format.
  const std::vector<ProofFormatID> formats = {ProofFormatID{200}, ProofFormatSTARKFRIBinaryV1};
  EXPECT_EQ(hex::Encode(formatsToBytes(formats)), "c810");
}

}  // namespace
}  // namespace qor::config
