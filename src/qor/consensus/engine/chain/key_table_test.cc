/*
 * Checks that a key table refuses faulty entries with the right error, and that votes judged
 * singly, in a batch and on workers get the same answers. The helpers derive node IDs and keys
 * from small numbers, so a test can sign for any committee member without keeping its secret key.
 * Refusal tests spoil entries and inspect the error; vote tests build a table from the intact
 * committee, sign one message, then spoil chosen votes in copies.
 */
#include "qor/consensus/engine/chain/key_table.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace qor::chain {
namespace {

ids::NodeID Node(std::uint8_t first) {
  ids::NodeID n;
  n.bytes.front() = first;
  return n;
}

// The same fill must give the same key each time: votes are signed with Key(i) while the table
// holds the public key of an earlier Key(i).
bls::SecretKey Key(std::uint8_t fill) { return *bls::SecretKeyFromSeed(Bytes(32, fill)); }

// Nodes 1 to 3 sit at indices 0 to 2, so keys[1] belongs to Node(2).
std::vector<std::pair<ids::NodeID, Bytes>> Committee() {
  std::vector<std::pair<ids::NodeID, Bytes>> keys;
  for (std::uint8_t i = 1; i <= 3; ++i) {
    keys.emplace_back(Node(i), bls::PublicKeyToCompressedBytes(Key(i).PublicKey()));
  }
  return keys;
}

TEST(KeyTableTest, RefusesEveryBadKeyNamingItsNode) {
  const errors::Sentinel* const bls_refusals[] = {
      &bls::ErrPublicKeyLength, &bls::ErrPublicKeyEncoding, &bls::ErrPublicKeyNotOnCurve,
      &bls::ErrPublicKeyInfinity, &bls::ErrPublicKeyNotInGroup};
  Bytes infinity(48, 0);
  infinity[0] = 0xC0;
  Bytes flagless = Committee()[1].second;
  flagless[0] &= 0x7F;
  Bytes off_curve(48, 0);
  off_curve[0] = 0x80;
  off_curve[47] = 0x05;  // x = 5: no point of the curve
  const Bytes bad[] = {{}, Bytes(47, 0x80), infinity, flagless, off_curve};
  for (const Bytes& key : bad) {
    SCOPED_TRACE(key.size());
    auto keys = Committee();
    keys[1].second = key;
    // The expected refusal comes from decoding the same key directly, so the test pins the
    // wrapping and leaves the reason for each key to bls.
    const auto want = bls::PublicKeyFromCompressedBytes(key);
    ASSERT_FALSE(want.has_value());
    const auto got = KeyTable::FromCompressed(keys);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().Text(), "chain: public key of node " + Node(2).String() + ": " +
                                      std::string(want.error().Text()));
    // Compared for every sentinel, so the wrapped error must keep its cause and match no other.
    for (const errors::Sentinel* s : bls_refusals) {
      EXPECT_EQ(got.error().Is(*s), want.error().Is(*s)) << s->Text();
    }
  }
}

TEST(KeyTableTest, RefusesARepeatedNodeOrAnAbsentKey) {
  auto keys = Committee();
  keys.push_back(keys[0]);
  const auto repeated = KeyTable::FromCompressed(keys);
  ASSERT_FALSE(repeated.has_value());
  EXPECT_TRUE(repeated.error().Is(ErrKeyTableDuplicateNode));
  EXPECT_EQ(repeated.error().Text(),
            "chain: key table lists a node twice: node " + Node(1).String());

  const auto absent = KeyTable::FromKeys({{Node(1), Key(1).PublicKey()}, {Node(2), {}}});
  ASSERT_FALSE(absent.has_value());
  EXPECT_TRUE(absent.error().Is(ErrKeyTableAbsentKey));
  EXPECT_EQ(absent.error().Text(),
            "chain: key table entry has no public key: node " + Node(2).String());
}

// Both constructors go entry by entry, the key before the node: a repeated node is refused
// before a bad key that comes after it, and a bad key before a repeated node after it.
TEST(KeyTableTest, BothConstructorsRefuseTheFirstEntryAtFault) {
  Bytes infinity(48, 0);
  infinity[0] = 0xC0;
  // Entry 1 keeps a valid key, so the repeat is its only fault; decoding all keys before looking
  // at nodes would report entry 2 instead.
  auto repeat_first = Committee();
  repeat_first[1].first = Node(1);
  repeat_first[2].second = infinity;
  const auto compressed = KeyTable::FromCompressed(repeat_first);
  ASSERT_FALSE(compressed.has_value());
  EXPECT_TRUE(compressed.error().Is(ErrKeyTableDuplicateNode)) << compressed.error().Text();
  auto bad_first = Committee();
  bad_first[1].second = infinity;
  bad_first[2].first = Node(1);
  const auto bad = KeyTable::FromCompressed(bad_first);
  ASSERT_FALSE(bad.has_value());
  EXPECT_TRUE(bad.error().Is(bls::ErrPublicKeyInfinity)) << bad.error().Text();

  const auto handles = KeyTable::FromKeys(
      {{Node(1), Key(1).PublicKey()}, {Node(1), Key(2).PublicKey()}, {Node(3), {}}});
  ASSERT_FALSE(handles.has_value());
  EXPECT_TRUE(handles.error().Is(ErrKeyTableDuplicateNode)) << handles.error().Text();
  const auto absent = KeyTable::FromKeys(
      {{Node(1), Key(1).PublicKey()}, {Node(2), {}}, {Node(1), Key(2).PublicKey()}});
  ASSERT_FALSE(absent.has_value());
  EXPECT_TRUE(absent.error().Is(ErrKeyTableAbsentKey)) << absent.error().Text();
}

TEST(KeyTableTest, JudgesVotesOneByOneAndInABatchAlike) {
  const auto table = KeyTable::FromCompressed(Committee());
  ASSERT_TRUE(table.has_value());
  const Bytes msg(226, 0x5A);
  std::vector<SignedVote> votes;
  for (std::uint8_t i = 1; i <= 3; ++i) {
    votes.push_back({Node(i), true, bls::SignatureToBytes(bls::Sign(Key(i), msg))});
  }
  // An answer equal to the batch's size means no vote was refused, hence 0 for the empty batch
  // below.
  EXPECT_EQ(table->FirstInvalidVote(votes, msg, 0), 3u);
  EXPECT_EQ(table->FirstInvalidVote({}, msg, 0), 0u);
  for (const SignedVote& v : votes) EXPECT_TRUE(table->VerifyVote(v.NodeID, msg, v.Signature, 0));

  std::vector<SignedVote> unknown = votes;
  unknown[2].NodeID = Node(9);
  EXPECT_FALSE(table->VerifyVote(unknown[2].NodeID, msg, unknown[2].Signature, 0));
  EXPECT_EQ(table->FirstInvalidVote(unknown, msg, 0), 2u);

  std::vector<SignedVote> undecodable = votes;
  undecodable[1].Signature.assign(96, 0);
  EXPECT_EQ(table->FirstInvalidVote(undecodable, msg, 0), 1u);

  // Swapping leaves the plain sums of keys and signatures unchanged, so an unweighted aggregate
  // check would pass; the batch's random scalars expose it. Both votes are now bad, and the lower
  // index is the answer.
  std::vector<SignedVote> wrong = votes;
  std::swap(wrong[0].Signature, wrong[1].Signature);
  EXPECT_EQ(table->FirstInvalidVote(wrong, msg, 0), 0u);
  EXPECT_EQ(table->FirstInvalidVote(votes, Bytes(226, 0x5B), 0), 0u);
}

// Long enough to be split between threads: the answer must still be the first refused vote,
// wherever the refusals fall, on the calling thread or on workers.
TEST(KeyTableTest, FindsTheFirstRefusedVoteOfALongBatch) {
  // With 6 entries to a thread, 40 votes allow 6 threads, so even the 4 workers' threads are all
  // used.
  const Bytes msg(226, 0x5A);
  std::vector<SignedVote> votes;
  for (std::uint8_t i = 0; i < 40; ++i) {
    const auto voter = static_cast<std::uint8_t>(1 + i % 3);
    votes.push_back({Node(voter), true, bls::SignatureToBytes(bls::Sign(Key(voter), msg))});
  }
  const auto table = KeyTable::FromCompressed(Committee());
  ASSERT_TRUE(table.has_value());
  for (const unsigned threads : {0u, 1u, 2u, 4u}) {  // 0: the table itself
    SCOPED_TRACE(threads);
    bls::Workers workers(threads);
    const KeyTableOnWorkers on_workers(*table, &workers);
    const VoteVerifier& verifier =
        threads == 0 ? static_cast<const VoteVerifier&>(*table) : on_workers;
    EXPECT_EQ(verifier.FirstInvalidVote(votes, msg, 0), votes.size());

    for (std::size_t bad = 0; bad < votes.size(); ++bad) {
      SCOPED_TRACE(bad);
      std::vector<SignedVote> undecodable = votes;
      undecodable[bad].Signature.assign(96, 0);
      EXPECT_EQ(verifier.FirstInvalidVote(undecodable, msg, 0), bad);
    }

    // The unknown voter at 30 ends the batch, so vote 35 is not reached. Vote 25, from Node(2),
    // carries Node(3)'s signature: it decodes but fails the equation, and halving 0 to 29 narrows
    // to 15, 22, 24 and then 25.
    std::vector<SignedVote> mixed = votes;
    mixed[35].Signature.assign(96, 0);
    mixed[30].NodeID = Node(9);
    mixed[25].Signature = votes[26].Signature;
    EXPECT_EQ(verifier.FirstInvalidVote(mixed, msg, 0), 25u);
    // Vote 3 fails at decoding, which cuts the equation to votes 0 to 2; they pass, so 3 is the
    // answer.
    mixed[3].Signature.assign(96, 0);
    EXPECT_EQ(verifier.FirstInvalidVote(mixed, msg, 0), 3u);
  }
}

}  // namespace
}  // namespace qor::chain
