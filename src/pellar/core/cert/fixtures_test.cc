/*
 * Checks the fixtures against the library that consumes them: node IDs as hex, keys for
 * repeatability, certificates through chain::Verify, and single votes through the registry. No
 * test here opens a FixtureRun, so each fixture call derives its material afresh, and equal
 * results show determinism rather than a shared cache entry.
 */
#include "pellar/core/cert/fixtures.h"

#include <gtest/gtest.h>

#include "qor/consensus/engine/chain/cert_codec.h"
#include "qor/hex/hex.h"

namespace pellar {
namespace {

namespace bls = qor::bls;
namespace chain = qor::chain;

TEST(FixturesTest, NodeIDsCountFromOneInTheHighBytes) {
  // 24 hex digits are 12 bytes, so with the 8 counted bytes an ID is 20 bytes long; index 15
  // counts as 16, hex 10.
  const std::string zeros(24, '0');
  EXPECT_EQ(qor::hex::Encode(node(0).bytes), "0000000000000001" + zeros);
  EXPECT_EQ(qor::hex::Encode(node(15).bytes), "0000000000000010" + zeros);
  EXPECT_EQ(qor::hex::Encode(node(255).bytes), "0000000000000100" + zeros);
  for (std::int64_t i = 0; i < 300; ++i) EXPECT_LT(node(i), node(i + 1));
}

TEST(FixturesTest, KeysAreDeterministicAndDistinct) {
  EXPECT_EQ(bls::SecretKeyToBytes(certKey(0)), bls::SecretKeyToBytes(certKey(0)));
  EXPECT_NE(bls::SecretKeyToBytes(certKey(0)), bls::SecretKeyToBytes(certKey(1)));
  EXPECT_EQ(bls::SecretKeyToBytes(certKey(7)).size(), 32u);
}

TEST(FixturesTest, SignedCertificatesVerifyAgainstTheirCommittee) {
  const chain::QuorumCert one = signedCert(1, 1, chain::Orrin);
  ASSERT_EQ(one.Votes.size(), 1u);
  EXPECT_EQ(one.Votes[0].NodeID, node(0));
  EXPECT_EQ(one.Version, chain::QuorumCertVersion);
  EXPECT_EQ(one.Type, chain::QCFinality);
  EXPECT_EQ(one.Tier, chain::Orrin);
  EXPECT_EQ(one.Threshold, 1u);

  for (const std::int64_t n : {1, 2, 5}) {
    const chain::QuorumCert c = signedCert(n, static_cast<std::uint32_t>(n), chain::Orrin);
    ASSERT_EQ(c.Votes.size(), static_cast<std::size_t>(n));
    for (const chain::SignedVote& v : c.Votes) {
      EXPECT_TRUE(v.Accept);
      EXPECT_EQ(v.Signature.size(), 96u);
    }
    const registry committee = registryFor(n);
    EXPECT_TRUE(chain::Verify(&c, &committee, 0).has_value()) << n;
  }
  // Three needed of four votes: the threshold may lie below the number of votes.
  const chain::QuorumCert vesk = signedCert(4, 3, chain::Vesk);
  const registry four = registryFor(4);
  EXPECT_TRUE(chain::Verify(&vesk, &four, 0).has_value());
}

TEST(FixturesTest, RegistryVerifiesOnlyTheRightVoterOverTheRightMessage) {
  const chain::QuorumCert c = signedCert(3, 3, chain::Orrin);
  const qor::Bytes msg = chain::CanonicalVoteMessage(certPosition());
  qor::Bytes other_msg = msg;
  other_msg[60] ^= 0x01;
  const qor::Bytes& sig0 = c.Votes[0].Signature;
  qor::Bytes garbage(96, 0x00);

  // A vote by voter i verifies under every committee that holds it.
  for (const std::int64_t n : {1, 3, 10})
    EXPECT_TRUE(registryFor(n).VerifyVote(node(0), msg, sig0, 0));
  // Epoch height 7, where the other calls pass 0, must make no difference to the answer.
  EXPECT_TRUE(registryFor(3).VerifyVote(node(2), msg, c.Votes[2].Signature, 7));

  // Voters 0 to 2 are known here, so node(3) is the first one outside. Each refusal below changes
  // one thing in the vote of voter 0 that was accepted above.
  const registry r = registryFor(3);
  EXPECT_FALSE(r.VerifyVote(node(3), msg, sig0, 0));        // unknown voter
  EXPECT_FALSE(r.VerifyVote(node(0), msg, {}, 0));          // empty signature
  EXPECT_FALSE(r.VerifyVote(node(0), msg, garbage, 0));     // does not decode
  EXPECT_FALSE(r.VerifyVote(node(1), msg, sig0, 0));        // another voter's signature
  EXPECT_FALSE(r.VerifyVote(node(0), other_msg, sig0, 0));  // another message
}

TEST(FixturesTest, MarshalEncodes) {
  const chain::QuorumCert c = signedCert(2, 2, chain::Vesk);
  EXPECT_EQ(marshal(c), *chain::MarshalBinary(&c));
  // 280 bytes plus 121 for each vote: 522 for these two.
  EXPECT_EQ(marshal(c).size(), 280u + 2 * 121);
}

}  // namespace
}  // namespace pellar
