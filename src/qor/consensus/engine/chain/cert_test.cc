/*
 * Pins the exact bytes that a vote signs, so that a change of layout shows up as a wrong length or
 * slice. The message tests fill a VotePosition, encode it and compare slices of the 226-byte
 * result in hex. The parts follow one another: 18 tag bytes, 3 for version and type, the position
 * fields in bytes 21 to 224, and the accept flag in byte 225. The last test covers the tier names.
 */
#include "qor/consensus/engine/chain/cert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "qor/consensus/engine/chain/finality.h"
#include "qor/hex/hex.h"
#include "testing/ids.h"

namespace qor::chain {
namespace {

using qor::testing::Filled;

// The slice must lie inside `msg`; the furthest one taken here ends at 193 + 32 = 225, just before
// the accept byte.
std::string Slot(const Bytes& msg, std::size_t offset, std::size_t len) {
  return hex::Encode(ByteView(msg).subspan(offset, len));
}

TEST(CanonicalVoteMessageTest, ZeroPositionIsTagVersionTypeZerosAccept) {
  const Bytes msg = CanonicalVoteMessage(VotePosition{});
  ASSERT_EQ(msg.size(), 226u);
  // The explicit length 18 keeps the tag's trailing zero byte, which a string built from the bare
  // literal would lose.
  EXPECT_EQ(std::string(msg.begin(), msg.begin() + 18), std::string("QOR/chain/vote/v2\0", 18));
  EXPECT_EQ(Slot(msg, 18, 3), "000301");
  // These 204 bytes are the chain ID (32), height (8), round (4) and five more 32-byte fields.
  EXPECT_TRUE(std::all_of(msg.begin() + 21, msg.begin() + 225, [](auto b) { return b == 0; }));
  EXPECT_EQ(msg[225], 0x01);
}

TEST(CanonicalVoteMessageTest, FieldsLandAtTheirOffsetsBigEndian) {
  VotePosition pos;
  pos.ChainID = Filled(0xC1);
  pos.Height = 0x0102030405060708;
  pos.Round = 0x090A0B0C;
  pos.BlockID = Filled(0xB1);
  pos.ParentID = Filled(0xB2);
  pos.ExecutionStateRoot = Filled(0xE5);
  pos.PayloadRoot = Filled(0x70);
  pos.ValidatorSetRoot = Filled(0x55);
  const Bytes msg = CanonicalVoteMessage(pos);
  EXPECT_EQ(Slot(msg, 21, 32), hex::Encode(pos.ChainID.bytes));
  EXPECT_EQ(Slot(msg, 53, 12), "0102030405060708090a0b0c");
  EXPECT_EQ(Slot(msg, 129, 32), hex::Encode(pos.ExecutionStateRoot.bytes));
  EXPECT_EQ(Slot(msg, 161, 32), hex::Encode(pos.PayloadRoot.bytes));
  EXPECT_EQ(Slot(msg, 193, 32), hex::Encode(pos.ValidatorSetRoot.bytes));

  pos.Height = 1;
  pos.Round = 0xFFFFFFFF;
  const Bytes small = CanonicalVoteMessage(pos);
  // The largest round fills bytes 61 to 64 and must not spill into the height before it.
  EXPECT_EQ(Slot(small, 53, 12), "0000000000000001ffffffff");
  pos.Height = ~std::uint64_t{0};
  EXPECT_EQ(Slot(CanonicalVoteMessage(pos), 53, 8), "ffffffffffffffff");
}

TEST(CanonicalVoteMessageTest, CanonicalIdentitiesFallBackIndependently) {
  VotePosition pos;
  pos.BlockID = Filled(0xB1);
  pos.ParentID = Filled(0xB2);
  pos.ParentCanonicalID = Filled(0xCB);

  // Empty canonical ID falls back to the block ID; the set parent canonical ID is used as is.
  Bytes msg = CanonicalVoteMessage(pos);
  EXPECT_EQ(Slot(msg, 65, 32), hex::Encode(pos.BlockID.bytes));
  EXPECT_EQ(Slot(msg, 97, 32), hex::Encode(pos.ParentCanonicalID.bytes));

  // A single non-zero byte makes a canonical ID present.
  pos.CanonicalID.bytes[31] = 0x01;
  msg = CanonicalVoteMessage(pos);
  EXPECT_EQ(Slot(msg, 65, 32), hex::Encode(pos.CanonicalID.bytes));

  // With canonical IDs set, the block and parent IDs do not enter the message.
  VotePosition other = pos;
  other.BlockID = Filled(0x01);
  other.ParentID = Filled(0x02);
  EXPECT_EQ(CanonicalVoteMessage(other), msg);
}

TEST(CanonicalVoteMessageTest, RejectFormDiffersOnlyInTheLastByte) {
  VotePosition pos;
  pos.ChainID = Filled(0x11);
  pos.Height = 9;
  Bytes accept = canonicalVoteMessageFor(pos, true);
  const Bytes reject = canonicalVoteMessageFor(pos, false);
  ASSERT_EQ(reject.size(), 226u);
  EXPECT_EQ(reject[225], 0x00);
  // Once the accept byte is overwritten, comparing the whole messages proves that no other byte
  // depends on the flag.
  accept[225] = 0x00;
  EXPECT_EQ(accept, reject);
}

TEST(FinalityTest, StringNamesTheFiveTiersAndNothingElse) {
  const std::pair<int, std::string_view> cases[] = {
      {0, "ambrel"}, {1, "rusk"},    {2, "vesk"},      {3, "orrin"},
      {4, "dalm"},   {5, "unknown"}, {255, "unknown"},
  };
  for (const auto& [value, text] : cases) {
    // Values without an enumerator, such as 255, can be cast because the enum has a fixed
    // std::uint8_t base.
    EXPECT_EQ(String(static_cast<Finality>(value)), text) << value;
  }
}

}  // namespace
}  // namespace qor::chain
