/*
 * Checks the field names and byte spans reported for offsets inside, at the edges of and just past
 * several encodings. At joins FieldAt and Span into one string, with "none" standing for nullopt,
 * so each case is a plain comparison. The vote message and the ID and key lists are tested on
 * zero-filled buffers, while the certificate test needs a real encoding, because the lengths
 * stored in it decide where the later votes begin.
 */
#include "pellar/check/layout.h"

#include <gtest/gtest.h>

#include "pellar/core/cert/fixtures.h"
#include "qor/consensus/engine/chain/cert_codec.h"

namespace pellar::check {
namespace {

std::string At(Layout layout, qor::ByteView bytes, std::size_t offset) {
  const auto field = FieldAt(layout, bytes, offset);
  return field ? field->name + " (" + Span(*field) + ")" : "none";
}

TEST(FieldAtTest, VoteMessage) {
  // Offset 225 is the last byte of this buffer, so 226 is the first offset that must give "none".
  const qor::Bytes message(226);
  const std::pair<std::size_t, std::string_view> cases[] = {
      {0, "domain tag (bytes 0 to 17)"},
      {19, "version (bytes 18 to 19)"},
      {20, "type (byte 20)"},
      {52, "ChainID (bytes 21 to 52)"},
      {53, "Height (bytes 53 to 60)"},
      {61, "Round (bytes 61 to 64)"},
      {65, "canonical block ID (bytes 65 to 96)"},
      {128, "canonical parent ID (bytes 97 to 128)"},
      {129, "ExecutionStateRoot (bytes 129 to 160)"},
      {161, "PayloadRoot (bytes 161 to 192)"},
      {224, "ValidatorSetRoot (bytes 193 to 224)"},
      {225, "accept (byte 225)"},
      {226, "none"},
  };
  for (const auto& [offset, want] : cases) {
    EXPECT_EQ(At(Layout::kVoteMessage, message, offset), want) << offset;
  }
}

// The vote records are found by walking the encoding itself: signatures of 96, 1 and 0 bytes.
TEST(FieldAtTest, CertificateEncodingWalksTheVoteRecords) {
  qor::chain::QuorumCert qc = pellar::signedCert(1, 1, qor::chain::Orrin);
  qc.Votes.push_back({pellar::node(1), true, qor::Bytes{0xAA}});
  qc.Votes.push_back({pellar::node(2), false, {}});
  const auto wire = qor::chain::MarshalBinary(&qc);
  ASSERT_TRUE(wire.has_value());
  // A vote record is 20 bytes of node ID, 1 of accept, 4 of signature length, then the signature:
  // 121, 26 and 25 bytes here. Vote 1 therefore starts at 401 and vote 2 at 427, and vote 2 has no
  // signature field.
  ASSERT_EQ(wire->size(), 280u + 121 + 26 + 25);
  const std::pair<std::size_t, std::string_view> cases[] = {
      {0, "Version (bytes 0 to 1)"},
      {3, "Tier (byte 3)"},
      {40, "Position.Height (bytes 36 to 43)"},
      {112, "Position.CanonicalID (bytes 112 to 143)"},
      {271, "Position.ValidatorSetRoot (bytes 240 to 271)"},
      {272, "Threshold (bytes 272 to 275)"},
      {279, "vote count (bytes 276 to 279)"},
      {280, "vote 0 NodeID (bytes 280 to 299)"},
      {300, "vote 0 accept (byte 300)"},
      {301, "vote 0 signature length (bytes 301 to 304)"},
      {400, "vote 0 signature (bytes 305 to 400)"},
      {421, "vote 1 accept (byte 421)"},
      {426, "vote 1 signature (byte 426)"},
      {427, "vote 2 NodeID (bytes 427 to 446)"},
      {451, "vote 2 signature length (bytes 448 to 451)"},
      {452, "none"},
  };
  for (const auto& [offset, want] : cases) {
    EXPECT_EQ(At(Layout::kCertificate, *wire, offset), want) << offset;
  }
}

TEST(FieldAtTest, ListsOfNodeIdsAndPublicKeys) {
  // Four entries each: 41 / 20 = 2 gives node 2 from byte 40, and 100 / 48 = 2 gives key 2 from
  // byte 96.
  const qor::Bytes nodes(80), keys(192);
  EXPECT_EQ(At(Layout::kNodeIds, nodes, 41), "node 2 (bytes 40 to 59)");
  EXPECT_EQ(At(Layout::kPublicKeys, keys, 100), "public key 2 (bytes 96 to 143)");
  EXPECT_EQ(At(Layout::kPublicKeys, keys, 192), "none");
  EXPECT_EQ(At(Layout::kNone, keys, 0), "none");
  EXPECT_EQ(LayoutOf("wire"), Layout::kCertificate);
  EXPECT_EQ(LayoutOf("chain_id"), Layout::kNone);
}

}  // namespace
}  // namespace pellar::check
