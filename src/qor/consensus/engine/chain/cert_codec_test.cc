/*
 * Pins the certificate encoding byte by byte, then the decoder against it. The encoder tests
 * compare hex text with layouts spelled out in the tests, so they do not depend on
 * UnmarshalBinary. The decoder tests start from bytes that MarshalBinary wrote, check the round
 * trip, and then damage those bytes at known offsets to see which sentinel and text come back.
 * DistinctCert supplies the header for most cases, and TwoVoteWire supplies the 426-byte encoding
 * that the refusal tests cut and patch.
 */
#include "qor/consensus/engine/chain/cert_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "qor/consensus/engine/chain/cert_codec_internal.h"
#include "qor/hex/hex.h"
#include "testing/bytes.h"
#include "testing/ids.h"

namespace qor::chain {
namespace {

using qor::testing::Filled;
using qor::testing::Node;
using qor::testing::Repeat;

// Every field distinct, so that a field written at the wrong offset shows.
QuorumCert DistinctCert() {
  // Version 0x0102 and type 3 would both be refused by Verify, which shows that the codec carries
  // such values unjudged. The bytes inside each integer differ as well, so a wrong byte order
  // shows too. There are no votes; tests add their own.
  QuorumCert qc;
  qc.Version = 0x0102;
  qc.Type = static_cast<QCType>(0x03);
  qc.Tier = static_cast<Finality>(0x04);
  qc.Position.ChainID = Filled(0xC1);
  qc.Position.Height = 0x1112131415161718;
  qc.Position.Round = 0x21222324;
  qc.Position.BlockID = Filled(0xB1);
  qc.Position.ParentID = Filled(0xB2);
  qc.Position.CanonicalID = Filled(0xB3);
  qc.Position.ParentCanonicalID = Filled(0xB4);
  qc.Position.ExecutionStateRoot = Filled(0xE5);
  qc.Position.PayloadRoot = Filled(0xE6);
  qc.Position.ValidatorSetRoot = Filled(0xE7);
  qc.Threshold = 0x31323334;
  return qc;
}

// A failed encoding becomes its error text, so a comparison fails with a readable message where
// dereferencing the absent bytes would be undefined.
std::string HexOf(const errors::Result<Bytes>& wire) {
  return wire ? hex::Encode(*wire) : "error: " + std::string(wire.error().Text());
}

TEST(MarshalBinaryTest, HeaderLayoutWithNoVotes) {
  const QuorumCert qc = DistinctCert();
  const std::string fields[] = {
      "0102",              // Version
      "03",                // Type
      "04",                // Tier
      Repeat("c1", 32),    // ChainID
      "1112131415161718",  // Height
      "21222324",          // Round
      Repeat("b1", 32),    // BlockID
      Repeat("b2", 32),    // ParentID
      Repeat("b3", 32),    // CanonicalID
      Repeat("b4", 32),    // ParentCanonicalID
      Repeat("e5", 32),    // ExecutionStateRoot
      Repeat("e6", 32),    // PayloadRoot
      Repeat("e7", 32),    // ValidatorSetRoot
      "31323334",          // Threshold
      "00000000",          // number of votes
  };
  std::string want;
  for (const std::string& f : fields) want += f;
  // Checks the expectation itself: two hex digits a byte make 560 characters, so a field left out
  // of the table is caught before the encoder is blamed.
  ASSERT_EQ(want.size(), 2 * qcHeaderSize);
  EXPECT_EQ(HexOf(MarshalBinary(&qc)), want);
}

TEST(MarshalBinaryTest, PositionIsWrittenAsStoredWithoutSubstitution) {
  // The vote message would put BlockID and ParentID where the empty canonical IDs are; the
  // encoding writes all seven IDs as stored.
  QuorumCert zero;
  // The threshold at offset 272 is the first byte group after the 268 compared below (offsets 4 to
  // 271), so a position written longer than it should be would not stay hidden among zeros.
  zero.Threshold = 1;
  const auto zero_wire = MarshalBinary(&zero);
  ASSERT_TRUE(zero_wire);
  EXPECT_EQ(hex::Encode(ByteView(*zero_wire).subspan(4, 268)), Repeat("00", 268));

  QuorumCert qc = DistinctCert();
  qc.Position.CanonicalID = ids::Empty;
  qc.Position.ParentCanonicalID = ids::Empty;
  const auto wire = MarshalBinary(&qc);
  ASSERT_TRUE(wire);
  // BlockID stays at 48 and is not copied to 112, where the 64 zero bytes are the two empty
  // canonical IDs.
  EXPECT_EQ(hex::Encode(ByteView(*wire).subspan(48, 32)), Repeat("b1", 32));
  EXPECT_EQ(hex::Encode(ByteView(*wire).subspan(112, 64)), Repeat("00", 64));

  // Same canonical identity, so the votes sign the same message; the encodings still differ.
  QuorumCert other = DistinctCert();
  other.Position.BlockID = Filled(0xBB);
  // Confirms the premise of the comparison below: BlockID is outside the signed message while
  // CanonicalID is set.
  ASSERT_EQ(CanonicalVoteMessage(other.Position), CanonicalVoteMessage(DistinctCert().Position));
  const QuorumCert base = DistinctCert();
  const auto a = MarshalBinary(&base);
  const auto b = MarshalBinary(&other);
  ASSERT_TRUE(a && b);
  for (std::size_t i = 0; i < a->size(); ++i) {
    // Tests both directions at once: the bytes must differ at each offset from 48 to 79, where
    // 0xB1 meets 0xBB, and must agree everywhere else.
    EXPECT_EQ((*a)[i] != (*b)[i], i >= 48 && i < 80) << "offset " << i;
  }
}

TEST(MarshalBinaryTest, VoteRecordsInOrderHeldWithTheirOwnLengths) {
  QuorumCert qc = DistinctCert();
  Bytes sig96(96);
  // The bytes run from 0x40 to 0x9F without a repeat, so a shifted or reordered signature cannot
  // match.
  for (std::size_t j = 0; j < sig96.size(); ++j) sig96[j] = static_cast<std::uint8_t>(0x40 + j);
  // Out of order, a duplicate voter, a reject vote, ragged and empty signatures: all written.
  qc.Votes = {
      {Node(0x80), true, sig96},
      {Node(0x7F, 0x09), true, {0xAA}},
      {Node(0x7F, 0x09), false, {}},
  };
  const auto wire = MarshalBinary(&qc);
  ASSERT_TRUE(wire);
  // 280 + 75 + 97 = 452 bytes. The ragged lengths matter: with equal ones, a record written with
  // its neighbour's length would go unnoticed.
  ASSERT_EQ(wire->size(), qcHeaderSize + 3 * qcVoteFixed + 96 + 1);
  EXPECT_EQ(hex::Encode(ByteView(*wire).subspan(276, 4)), "00000003");
  const std::string records = hex::Encode(ByteView(*wire).subspan(qcHeaderSize));
  const std::string node80 = "80" + Repeat("00", 19);
  const std::string node7f = "7f" + Repeat("00", 18) + "09";
  // 0x60 is 96, the length of the first signature. The empty signature still gets its four length
  // bytes, and the two records of the same voter are both kept.
  EXPECT_EQ(records, node80 +
                         "01"
                         "00000060" +
                         hex::Encode(sig96) +  //
                         node7f +
                         "01"
                         "00000001"
                         "aa" +  //
                         node7f +
                         "00"
                         "00000000");
}

TEST(MarshalBinaryTest, SizeGrowsBy121PerCompressedSignature) {
  for (const std::size_t n : {16u, 100u}) {
    QuorumCert qc = DistinctCert();
    for (std::size_t i = 0; i < n; ++i) {
      qc.Votes.push_back({Node(static_cast<std::uint8_t>(i)), true, Bytes(96, 0x5A)});
    }
    const auto wire = MarshalBinary(&qc);
    ASSERT_TRUE(wire);
    // Each record takes 25 + 96 = 121 bytes, so 16 votes give 280 + 1936 = 2216 and 100 votes give
    // 280 + 12100 = 12380.
    EXPECT_EQ(wire->size(), n == 16 ? 2216u : 12380u);
  }
}

TEST(MarshalBinaryTest, AbsentCertificateIsErrQCNil) {
  const auto wire = MarshalBinary(nullptr);
  ASSERT_FALSE(wire);
  EXPECT_TRUE(wire.error().Is(ErrQCNil));
  EXPECT_EQ(wire.error().Text(), "chain: nil quorum cert");
}

TEST(MarshalBinaryTest, LengthFieldsRefuseWhatDoesNotFitInsteadOfWrapping) {
  // The largest value a 32-bit field holds. The sums with it below need a size_t wider than 32
  // bits.
  constexpr std::size_t kMax = 0xFFFFFFFF;
  EXPECT_EQ(QCVoteCountField(kMax), 0xFFFFFFFFu);
  EXPECT_EQ(QCSignatureLengthField(7, kMax), 0xFFFFFFFFu);

  // One more than the maximum would wrap to 0 in the field, an encoding that claims no votes.
  const auto count = QCVoteCountField(kMax + 1);
  ASSERT_FALSE(count);
  EXPECT_TRUE(count.error().Is(ErrQCTooLarge));
  EXPECT_EQ(count.error().Text(), "chain: quorum cert too large to encode: 4294967296 votes");

  // This length would wrap to 1. The 7 is the vote index and comes back in the text.
  const auto length = QCSignatureLengthField(7, kMax + 2);
  ASSERT_FALSE(length);
  EXPECT_TRUE(length.error().Is(ErrQCTooLarge));
  EXPECT_EQ(length.error().Text(),
            "chain: quorum cert too large to encode: vote 7 signature of 4294967297 bytes");
}

// Two votes, 426 bytes: vote 0 at offset 280 (accept byte 300, length 301, a 96-byte signature
// from 305), vote 1 at offset 401 (a reject vote with an empty signature).
Bytes TwoVoteWire() {
  QuorumCert qc = DistinctCert();
  qc.Votes = {{Node(0x01), true, Bytes(96, 0x5A)}, {Node(0x02), false, {}}};
  return *MarshalBinary(&qc);
}

TEST(UnmarshalBinaryTest, DecodesWhatMarshalBinaryWrites) {
  // Votes out of order, repeated and rejecting: Verify would refuse such a list, but the decoder
  // must return it unchanged.
  QuorumCert ragged = DistinctCert();
  ragged.Votes = {
      {Node(0x80), true, Bytes(96, 0x40)},
      {Node(0x7F, 0x09), true, {0xAA}},
      {Node(0x7F, 0x09), false, {}},
  };
  const QuorumCert certs[] = {QuorumCert{}, DistinctCert(), ragged};
  for (const QuorumCert& qc : certs) {
    const auto wire = MarshalBinary(&qc);
    ASSERT_TRUE(wire);
    const auto back = UnmarshalBinary(*wire);
    ASSERT_TRUE(back) << back.error().Text();
    // Every field is written, so equal encodings mean equal certificates.
    EXPECT_EQ(HexOf(MarshalBinary(&*back)), hex::Encode(*wire));
  }
  // The input is a temporary that is gone after this statement, so the signature checks below also
  // depend on the decoder having copied the bytes.
  const auto back = UnmarshalBinary(TwoVoteWire());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Tier, static_cast<Finality>(0x04));
  EXPECT_EQ(back->Position.ParentCanonicalID, Filled(0xB4));
  ASSERT_EQ(back->Votes.size(), 2u);
  EXPECT_EQ(back->Votes[0].Signature, Bytes(96, 0x5A));
  EXPECT_TRUE(back->Votes[0].Accept);
  EXPECT_FALSE(back->Votes[1].Accept);
}

TEST(UnmarshalBinaryTest, RefusesMalformedInputNamingTheOffset) {
  const Bytes wire = TwoVoteWire();
  ASSERT_EQ(wire.size(), 426u);
  const auto first = [&](std::size_t n) {
    return Bytes(wire.begin(), wire.begin() + static_cast<std::ptrdiff_t>(n));
  };
  // Overwrites bytes in place and keeps the size at 426, so the offsets of the other fields still
  // hold.
  const auto with = [&](std::size_t at, std::initializer_list<std::uint8_t> bytes) {
    Bytes w = wire;
    std::copy(bytes.begin(), bytes.end(), w.begin() + static_cast<std::ptrdiff_t>(at));
    return w;
  };
  // Offsets 276 to 279 hold the vote count. The argument is taken by value, so `wire` itself stays
  // intact for the other cases.
  const auto huge_count = [](Bytes w) {
    std::fill(w.begin() + 276, w.begin() + 280, 0xFF);
    return w;
  };
  Bytes trailing = wire;
  trailing.push_back(0x00);

  struct Case {
    std::string_view name;
    Bytes wire;
    const errors::Sentinel& sentinel;
    std::string_view text;  // after the sentinel's text and ": "
  };
  // The numbers follow from the layout of TwoVoteWire. Cut at 304, record 0 has 304 - 280 = 24 of
  // its 25 fixed bytes; cut at 400, the signature that starts at 305 has 95 of 96. An overlong
  // length in vote 0 sees 426 - 305 = 121 bytes left. Offsets 421 and 422 are the accept byte and
  // length of vote 1, at 401 + 20 and 401 + 21. Clearing offset 279 turns the count from 2 to 0,
  // which leaves both records as trailing bytes.
  const Case cases[] = {
      {"empty", {}, ErrQCHeaderTruncated, "input ends at offset 0"},
      {"header short by one", first(279), ErrQCHeaderTruncated, "input ends at offset 279"},
      {"first record short by one", first(304), ErrQCVoteTruncated,
       "vote 0 of 2 at offset 280, 24 bytes left"},
      {"last record short by one", first(425), ErrQCVoteTruncated,
       "vote 1 of 2 at offset 401, 24 bytes left"},
      // Were the count to size the vote list, these two would ask for some 200 GB.
      {"count 0xffffffff, no records", huge_count(first(280)), ErrQCVoteTruncated,
       "vote 0 of 4294967295 at offset 280, 0 bytes left"},
      {"count 0xffffffff, two records", huge_count(wire), ErrQCVoteTruncated,
       "vote 2 of 4294967295 at offset 426, 0 bytes left"},
      {"accept byte 2", with(300, {0x02}), ErrQCAcceptByte, "vote 0 at offset 300: 0x02"},
      {"accept byte 0xff", with(421, {0xFF}), ErrQCAcceptByte, "vote 1 at offset 421: 0xff"},
      {"signature short by one", first(400), ErrQCSignatureLength,
       "vote 0 at offset 301: length 96, 95 bytes left"},
      {"length 0xffffffff", with(301, {0xFF, 0xFF, 0xFF, 0xFF}), ErrQCSignatureLength,
       "vote 0 at offset 301: length 4294967295, 121 bytes left"},
      {"length one too many", with(422, {0x00, 0x00, 0x00, 0x01}), ErrQCSignatureLength,
       "vote 1 at offset 422: length 1, 0 bytes left"},
      {"one byte after the last vote", trailing, ErrQCTrailingBytes, "offset 426 of 427 bytes"},
      {"count 0 with a record", with(279, {0x00}), ErrQCTrailingBytes, "offset 280 of 426 bytes"},
  };
  for (const Case& c : cases) {
    const auto qc = UnmarshalBinary(c.wire);
    // Must stop the test on failure, because the lines after it read the error, which a successful
    // result does not hold.
    ASSERT_FALSE(qc) << c.name;
    EXPECT_TRUE(qc.error().Is(c.sentinel)) << c.name;
    EXPECT_EQ(qc.error().Text(), std::string(c.sentinel.Text()) + ": " + std::string(c.text))
        << c.name;
  }
}

TEST(UnmarshalBinaryTest, RefusesEveryPrefixOfAnEncoding) {
  const Bytes wire = TwoVoteWire();
  for (std::size_t n = 0; n < wire.size(); ++n) {
    const auto qc = UnmarshalBinary(ByteView(wire).first(n));
    ASSERT_FALSE(qc) << "prefix of " << n;
    // From 280 bytes on, a cut falls in the fixed part of a record (280 to 304 and 401 to 425,
    // ErrQCVoteTruncated) or in the first signature (305 to 400, ErrQCSignatureLength). The other
    // two refusals cannot occur: both accept bytes are valid, and the count stays 2, so no prefix
    // has bytes to spare.
    const bool record = qc.error().Is(ErrQCVoteTruncated) || qc.error().Is(ErrQCSignatureLength);
    EXPECT_TRUE(n < qcHeaderSize ? qc.error().Is(ErrQCHeaderTruncated) : record)
        << "prefix of " << n << ": " << qc.error().Text();
  }
}

}  // namespace
}  // namespace qor::chain
