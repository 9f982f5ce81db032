/*
 * Checks the rows of voteMessages() field by field and their messages at fixed offsets into the
 * hex text. The row fields must show the position as stored, while the message shows the IDs after
 * the fallback, so the degraded row differs between the two. What is special to each row is
 * checked first, then what all three share. Offsets count hex digits, two per byte, so a change to
 * the message layout shifts those after it.
 */
#include "pellar/core/vote_messages.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/bytes.h"
#include "testing/rows.h"

namespace pellar {
namespace {

using qor::testing::Keys;
using qor::testing::Repeat;
using qor::testing::Text;

TEST(VoteMessagesTest, RowsHoldPositionsAsStoredAndMessagesWithFallback) {
  const std::vector<Row> rows = voteMessages();
  ASSERT_EQ(rows.size(), 3u);
  // The fixed start of the message takes 17 + 1 + 2 + 1 = 21 bytes, or 42 hex digits, so the chain
  // ID begins at offset 42.
  const std::string tag_version_type =
      "514f522f636861696e2f766f74652f7632"
      "00"
      "0003"
      "01";
  const std::string zeros = Repeat("0", 64);

  const Row& full = rows[0];
  EXPECT_EQ(Text(full, "name"), "full/accept");
  EXPECT_EQ(Text(full, "chain_id"), "01" + Repeat("c1", 31));
  // 0x0102030405060708 in decimal; the round below is 0x090a0b0c.
  EXPECT_EQ(std::get<std::uint64_t>(full.at("height")), 72623859790382856u);
  EXPECT_EQ(std::get<std::uint64_t>(full.at("round")), 151653132u);
  const std::string& msg = Text(full, "message");
  EXPECT_EQ(msg.substr(0, 42), tag_version_type);
  EXPECT_EQ(msg.substr(106, 24), "0102030405060708090a0b0c");
  // The message has one slot for the block and one for its parent; here they hold the canonical
  // IDs.
  EXPECT_EQ(msg.substr(130, 64), "04" + Repeat("ca", 31));
  EXPECT_EQ(msg.substr(194, 64), "05" + Repeat("cb", 31));
  EXPECT_EQ(msg.substr(258, 192),
            "06" + Repeat("e5", 31) + "07" + Repeat("70", 31) + "08" + Repeat("55", 31));
  EXPECT_EQ(msg.substr(450), "01");

  const Row& degrade = rows[1];
  EXPECT_EQ(Text(degrade, "name"), "degrade_canonical_to_transport/accept");
  for (const char* key : {"canonical_id", "parent_canonical_id", "execution_state_root",
                          "payload_root", "validator_set_root"}) {
    EXPECT_EQ(Text(degrade, key), zeros) << key;
  }
  EXPECT_EQ(Text(degrade, "block_id"), "12" + Repeat("b1", 31));
  // With the canonical IDs zero, the same two slots carry block_id and parent_id, after height 7
  // and round 3: 16 + 8 + 64 + 64 = 152 digits.
  EXPECT_EQ(Text(degrade, "message").substr(106, 152),
            "0000000000000007"
            "00000003"
            "12" +
                Repeat("b1", 31) + "13" + Repeat("b2", 31));

  const Row& zero = rows[2];
  EXPECT_EQ(Text(zero, "name"), "zero/accept");
  // With nothing to fall back to, the slots stay zero: 64 + 24 + 5 * 64 = 408 digits before the
  // accept byte.
  EXPECT_EQ(Text(zero, "message"), tag_version_type + Repeat("0", 408) + "01");
  for (const char* key : {"chain_id", "block_id", "parent_id", "canonical_id"}) {
    EXPECT_EQ(Text(zero, key), zeros) << key;
  }

  const std::vector<std::string> keys = {"accept",
                                         "block_id",
                                         "canonical_id",
                                         "chain_id",
                                         "execution_state_root",
                                         "height",
                                         "message",
                                         "name",
                                         "parent_canonical_id",
                                         "parent_id",
                                         "payload_root",
                                         "qc_type",
                                         "round",
                                         "validator_set_root",
                                         "version"};
  for (const Row& r : rows) {
    EXPECT_EQ(Keys(r), keys);
    EXPECT_EQ(std::get<bool>(r.at("accept")), true);
    EXPECT_EQ(std::get<std::uint64_t>(r.at("version")), 3u);
    EXPECT_EQ(std::get<std::uint64_t>(r.at("qc_type")), 1u);
    EXPECT_EQ(Text(r, "message").size(), 452u);
  }
}

}  // namespace
}  // namespace pellar
