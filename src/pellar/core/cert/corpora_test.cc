/*
 * Pins the rows of both certificate corpora: their names, order, sizes, key sets and verdicts, and
 * chosen stretches of the encodings byte by byte. The expected tables are matched to the rows by
 * index, so adding or moving a row means changing the table and the numbered lookups too. Further
 * tests decode each wire string and encode it back, and check how verdict maps errors to words,
 * including the one that ends the process.
 */
#include "pellar/core/cert/corpora.h"

#include <gtest/gtest.h>

#include <bit>

#include "pellar/core/cert/fixtures.h"
#include "qor/consensus/engine/chain/cert_codec.h"
#include "qor/hex/hex.h"
#include "testing/rows.h"

namespace pellar {
namespace {

using qor::testing::Keys;
using qor::testing::Text;

namespace chain = qor::chain;

// std::get throws when the value is held as another type, so this checks the stored type as well
// as the number.
std::int64_t Int(const Row& row, const std::string& key) {
  return std::get<std::int64_t>(row.at(key));
}

TEST(CertWireTest, RowsAtTheCornersOfTheFormat) {
  const std::vector<Row> rows = certWire();
  ASSERT_EQ(rows.size(), 5u);
  struct Want {
    std::string_view name;
    std::int64_t length, vote_count;
    std::uint64_t tier, threshold;
  };
  // Lengths are the 280-byte header plus 25 bytes and the signature for each vote: 280 + 25 + 8 =
  // 313 for the first row, and 280 + 16 * 121 = 2216 for the committee of 16.
  const Want wants[] = {
      {"wire/single", 313, 1, 2, 1},
      {"wire/ragged_signatures", 452, 3, 3, 3},
      {"wire/zero_position_reject_vote", 305, 1, 2, 1},
      {"wire/committee_16", 2216, 16, 3, 16},
      {"wire/committee_100", 12380, 100, 3, 100},
  };
  // The size asserted above keeps wants[i] in range.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    EXPECT_EQ(Text(r, "name"), wants[i].name);
    EXPECT_EQ(Int(r, "length"), wants[i].length);
    EXPECT_EQ(Int(r, "vote_count"), wants[i].vote_count);
    EXPECT_EQ(std::get<std::uint64_t>(r.at("tier")), wants[i].tier);
    EXPECT_EQ(std::get<std::uint64_t>(r.at("threshold")), wants[i].threshold);
    EXPECT_EQ(std::get<std::uint64_t>(r.at("version")), 3u);
    EXPECT_EQ(std::get<std::uint64_t>(r.at("qc_type")), 1u);
    // Two hex digits stand for each byte.
    EXPECT_EQ(Text(r, "wire").size(), 2 * static_cast<std::size_t>(wants[i].length));
    EXPECT_EQ(Keys(r), (std::vector<std::string>{
                           "block_id", "canonical_id", "chain_id", "execution_state_root", "height",
                           "length", "name", "parent_canonical_id", "parent_id", "payload_root",
                           "qc_type", "round", "threshold", "tier", "validator_set_root", "version",
                           "vote_count", "wire"}));
  }
  // Voter 0 has the ID 1 in its first eight bytes, big-endian, followed by twelve zero bytes.
  const std::string node0 = "0000000000000001" + std::string(24, '0');
  const std::string& single = Text(rows[0], "wire");
  // Version 3 in two bytes, then type 1 and tier 2 in one byte each.
  EXPECT_TRUE(single.starts_with("00030102"));
  // The only vote record closes the encoding: node ID, accept, a four-byte big-endian length of 8,
  // then the signature.
  EXPECT_TRUE(single.ends_with(node0 + "01" + "00000008" + "0102030405060708"));

  const std::string& ragged = Text(rows[1], "wire");
  std::string wide;
  for (int j = 0; j < 96; ++j)
    wide += qor::hex::Encode(std::vector<std::uint8_t>{static_cast<std::uint8_t>(0x40 + j)});
  // Skips the 280-byte header, counted in hex digits, and compares all three records to the end.
  // The first length, 0x60, is 96, and the last record ends with a zero length and no signature
  // bytes.
  EXPECT_EQ(ragged.substr(2 * 280), node0 +
                                        "01"
                                        "00000060" +
                                        wide + "0000000000000002" + std::string(24, '0') +
                                        "01"
                                        "00000001"
                                        "aa" +
                                        "0000000000000003" + std::string(24, '0') +
                                        "01"
                                        "00000000");

  const std::string& zero = Text(rows[2], "wire");
  // Digit 8 is byte 4, where the position starts; its 268 bytes run up to the threshold at byte
  // 272.
  EXPECT_EQ(zero.substr(8, 2 * 268), std::string(2 * 268, '0'));
  // Threshold 1 and vote count 1, then a record with a zero node ID, a reject byte and an empty
  // signature.
  EXPECT_EQ(zero.substr(2 * 272),
            "00000001"
            "00000001" +
                std::string(40, '0') +
                "00"
                "00000000");
  EXPECT_EQ(std::get<std::uint64_t>(rows[2].at("height")), 0u);

  // The signed committees share the position of the first hand-made row; only their votes,
  // threshold and tier differ from it.
  for (const std::size_t i : {std::size_t{3}, std::size_t{4}}) {
    for (const char* key : {"chain_id", "height", "round", "block_id", "canonical_id"}) {
      EXPECT_EQ(rows[i].at(key), rows[0].at(key)) << key;
    }
  }
}

TEST(CertVerifyTest, TwentyCasesWithTheirVerdicts) {
  const std::vector<Row> rows = certVerify();
  ASSERT_EQ(rows.size(), 20u);
  struct Want {
    std::string_view name, expect;
    std::int64_t vote_count, set_size, length;
  };
  // Most mutations keep the size at 280 + 4 * 121 = 764. Clearing the votes leaves the bare header
  // of 280, and dropping one 96-byte signature gives 668. The set size stays 4 even when no votes
  // are left, because it counts the committee.
  const Want wants[] = {
      {"verify/ok_1", "ok", 1, 1, 401},
      {"verify/ok_4", "ok", 4, 4, 764},
      {"verify/ok_21", "ok", 21, 21, 2821},
      {"verify/ok_41", "ok", 41, 41, 5241},
      {"verify/ok_vesk", "ok", 4, 4, 764},
      {"refuse/version", "version", 4, 4, 764},
      {"refuse/role", "role", 4, 4, 764},
      {"refuse/tier_ambrel", "tier", 4, 4, 764},
      {"refuse/tier_dalm", "tier", 4, 4, 764},
      {"refuse/threshold_zero", "threshold_zero", 4, 4, 764},
      {"refuse/no_votes", "no_votes", 0, 4, 280},
      {"refuse/duplicate_voter", "order", 4, 4, 764},
      {"refuse/unsorted", "order", 4, 4, 764},
      {"refuse/not_accept", "not_accept", 4, 4, 764},
      {"refuse/flipped_signature_byte", "signature", 4, 4, 764},
      {"refuse/signature_of_another_vote", "signature", 4, 4, 764},
      {"refuse/below_threshold", "below_threshold", 4, 4, 764},
      {"refuse/unknown_voter", "signature", 4, 4, 764},
      {"refuse/vote_from_another_height", "signature", 4, 4, 764},
      {"refuse/empty_signature", "signature", 4, 4, 668},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    EXPECT_EQ(Text(r, "name"), wants[i].name);
    EXPECT_EQ(Text(r, "expect"), wants[i].expect) << wants[i].name;
    EXPECT_EQ(Int(r, "vote_count"), wants[i].vote_count) << wants[i].name;
    EXPECT_EQ(Int(r, "set_size"), wants[i].set_size) << wants[i].name;
    EXPECT_EQ(Text(r, "wire").size(), 2 * static_cast<std::size_t>(wants[i].length))
        << wants[i].name;
    // A node ID is 20 bytes, or 40 digits, and a compressed public key 48 bytes, or 96 digits.
    EXPECT_EQ(Text(r, "nodes").size(), 40 * static_cast<std::size_t>(wants[i].set_size));
    EXPECT_EQ(Text(r, "pubkeys").size(), 96 * static_cast<std::size_t>(wants[i].set_size));
    EXPECT_EQ(Keys(r), (std::vector<std::string>{"expect", "name", "nodes", "pubkeys", "set_size",
                                                 "vote_count", "wire"}));
  }
  EXPECT_EQ(Text(rows[0], "nodes"), "0000000000000001" + std::string(24, '0'));

  // Against the base certificate: case 15 differs in exactly one bit, case 12 repeats a record,
  // case 18 names twenty 0xEE bytes in place of the fourth voter.
  const qor::Bytes base = marshal(signedCert(4, 3, chain::Orrin));
  // The cases above are counted from 1 and the rows from 0, so case 15 is rows[14].
  const qor::Bytes flipped = *qor::hex::Decode(Text(rows[14], "wire"));
  // Equal sizes keep the loop below inside both buffers.
  ASSERT_EQ(flipped.size(), base.size());
  int bits = 0;
  // The XOR of two bytes is promoted to int, and std::popcount takes only unsigned types, hence
  // the cast.
  for (std::size_t i = 0; i < base.size(); ++i)
    bits += std::popcount(static_cast<unsigned>(base[i] ^ flipped[i]));
  EXPECT_EQ(bits, 1);

  const auto duplicate = chain::UnmarshalBinary(*qor::hex::Decode(Text(rows[11], "wire")));
  ASSERT_TRUE(duplicate.has_value());
  // The same ID in neighbouring records is what breaks the strictly increasing order.
  EXPECT_EQ(duplicate->Votes[1].NodeID, duplicate->Votes[2].NodeID);
  EXPECT_EQ(duplicate->Votes[1].Signature, duplicate->Votes[2].Signature);

  const auto unknown = chain::UnmarshalBinary(*qor::hex::Decode(Text(rows[17], "wire")));
  ASSERT_TRUE(unknown.has_value());
  // Twenty 0xEE bytes print as forty "e" digits.
  EXPECT_EQ(qor::hex::Encode(unknown->Votes[3].NodeID.bytes), std::string(40, 'e'));
}

// The library's decoder reads every certificate of both corpora back into one that encodes to the
// same bytes, invalid ones included.
TEST(CertCorporaTest, EveryWireDecodesAndEncodesBack) {
  std::vector<Row> rows = certWire();
  for (Row& r : certVerify()) rows.push_back(std::move(r));
  // Five wire rows and twenty verify rows, so neither corpus can drop out unnoticed.
  ASSERT_EQ(rows.size(), 25u);
  for (const Row& r : rows) {
    const auto wire = qor::hex::Decode(Text(r, "wire"));
    ASSERT_TRUE(wire.has_value()) << Text(r, "name");
    const auto qc = chain::UnmarshalBinary(*wire);
    ASSERT_TRUE(qc.has_value()) << Text(r, "name") << ": " << qc.error().Text();
    // Comparing bytes rather than certificates shows that decoding loses nothing the encoding
    // carries, such as a zero vote count or an empty signature.
    EXPECT_EQ(marshal(*qc), *wire) << Text(r, "name");
  }
}

TEST(CertVerifyTest, VerdictWords) {
  EXPECT_EQ(verdict(qor::errors::Ok()), "ok");
  // The sentinel is wrapped in a longer message here, so verdict has to find it with Is and not by
  // comparing texts.
  EXPECT_EQ(verdict(std::unexpected(
                qor::errors::Errorf("%w: vote %d", chain::ErrQCNotStrictlyIncreasing, 2))),
            "order");
  // ErrQCNil has no entry in kVerdictWords, so verdict ends the process; the death test runs the
  // call in a child process and matches its status and its standard error.
  EXPECT_EXIT(
      verdict(std::unexpected(qor::errors::Error(chain::ErrQCNil))), ::testing::ExitedWithCode(2),
      "^pellar: Verify returned a refusal the corpus cannot name: chain: nil quorum cert\n$");
}

}  // namespace
}  // namespace pellar
