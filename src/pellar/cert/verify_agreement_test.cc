// Verify gives the same verdict and text whether the fixture registry judges the votes one by
// one or in one batch on any number of threads, over certificates of real signatures broken in
// many ways at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>

#include "pellar/cert/fixtures.h"
#include "qor/consensus/engine/chain/cert.h"
#include "testing/verify.h"

namespace pellar {
namespace {

namespace chain = qor::chain;

// The verdict of `c` under voters 0 to n - 1 vote by vote, and the same verdict, text and
// sentinels from the batch on 1, 2 and 4 threads. Returns the vote-by-vote result.
qor::errors::Status ExpectSameVerdict(const chain::QuorumCert& c, std::int64_t n) {
  // Judges the same certificate by both routes and compares the outcomes. The vote-by-vote verdict
  // is the reference, computed once and returned so that callers can also check which verdict it
  // was.
  const registry committee = registryFor(n);
  const oneByOne plain(committee);
  const qor::errors::Status byVote = chain::Verify(&c, &plain, 0);
  for (const unsigned threads : {1u, 2u, 4u}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    const registry batch = registryFor(n, threads);
    const qor::errors::Status byBatch = chain::Verify(&c, &batch, 0);
    EXPECT_EQ(byBatch.has_value(), byVote.has_value());
    // error() may be called only on a failed Status, and EXPECT_EQ above does not stop the test,
    // so texts and sentinels are compared only when both routes failed.
    if (!byBatch.has_value() && !byVote.has_value()) {
      EXPECT_EQ(byBatch.error().Text(), byVote.error().Text());
      for (const qor::errors::Sentinel* s : qor::testing::kVerifySentinels) {
        EXPECT_EQ(byBatch.error().Is(*s), byVote.error().Is(*s)) << s->Text();
      }
    }
  }
  return byVote;
}

// A height one higher changes the signed message, so a signature over it is well formed and made
// with a real key, yet does not fit the certificate's own position.
qor::Bytes OtherMessage() {
  chain::VotePosition other = certPosition();
  other.Height += 1;
  return chain::CanonicalVoteMessage(other);
}

TEST(VerifyAgreementTest, BatchAndVoteByVoteAgreeOnManyBrokenCertificates) {
  const FixtureRun run;
  const qor::Bytes otherMessage = OtherMessage();
  // The seed is fixed so that a failing round can be run again. The distribution's algorithm is
  // left to the standard library, so another library may draw other rounds.
  std::mt19937_64 rng(0x5eed'ba7c'0001);
  // Needs n of at least 1: with 0, n - 1 would wrap to the largest std::size_t.
  const auto below = [&](std::size_t n) {
    return static_cast<std::size_t>(std::uniform_int_distribution<std::size_t>(0, n - 1)(rng));
  };

  using Mutation = void (*)(chain::QuorumCert&, std::size_t, std::size_t, const qor::Bytes&);
  // Each mutation gets two vote indices i and j, both below the vote count but possibly equal, in
  // which case copying or swapping votes changes nothing. Mutations add up within a round, so none
  // may assume that the votes are still as signedCert made them.
  const std::pair<const char*, Mutation> mutations[] = {
      {"signature over another message",
       [](chain::QuorumCert& c, std::size_t i, std::size_t, const qor::Bytes& other) {
         c.Votes[i].Signature = voteSignature(static_cast<std::int64_t>(i), other);
       }},
      {"flipped signature bit",
       [](chain::QuorumCert& c, std::size_t i, std::size_t j, const qor::Bytes&) {
         // An earlier mutation of the round may have emptied this signature, and the remainder by
         // a size of 0 would be undefined.
         if (!c.Votes[i].Signature.empty()) {
           c.Votes[i].Signature[j % c.Votes[i].Signature.size()] ^=
               static_cast<std::uint8_t>(1u << (j % 8));
         }
       }},
      {"signature of another vote",
       [](chain::QuorumCert& c, std::size_t i, std::size_t j, const qor::Bytes&) {
         c.Votes[i].Signature = c.Votes[j].Signature;
       }},
      {"swapped pair", [](chain::QuorumCert& c, std::size_t i, std::size_t j,
                          const qor::Bytes&) { std::swap(c.Votes[i], c.Votes[j]); }},
      {"duplicate voter", [](chain::QuorumCert& c, std::size_t i, std::size_t j,
                             const qor::Bytes&) { c.Votes[i] = c.Votes[j]; }},
      {"reject vote", [](chain::QuorumCert& c, std::size_t i, std::size_t,
                         const qor::Bytes&) { c.Votes[i].Accept = false; }},
      {"unknown voter",
       [](chain::QuorumCert& c, std::size_t i, std::size_t j, const qor::Bytes&) {
         // Committees here have at most 10 voters, indices 0 to 9, so index 100 and up is never a
         // member.
         c.Votes[i].NodeID = node(static_cast<std::int64_t>(100 + j));
       }},
      {"empty signature", [](chain::QuorumCert& c, std::size_t i, std::size_t,
                             const qor::Bytes&) { c.Votes[i].Signature.clear(); }},
      {"undecodable signature",
       [](chain::QuorumCert& c, std::size_t i, std::size_t j, const qor::Bytes&) {
         // Even j gives the full length with bytes that are no encoded point, odd j a length one
         // short, so both ways of failing to decode occur.
         c.Votes[i].Signature.assign(j % 2 == 0 ? 96 : 95, 0);
       }},
      {"threshold above the vote count",
       [](chain::QuorumCert& c, std::size_t, std::size_t j, const qor::Bytes&) {
         // One to three above the vote count: 5 votes and j = 4 give 5 + 1 + 1 = 7.
         c.Threshold = static_cast<std::uint32_t>(c.Votes.size() + 1 + j % 3);
       }},
      {"threshold zero",
       [](chain::QuorumCert& c, std::size_t, std::size_t, const qor::Bytes&) { c.Threshold = 0; }},
  };

  int accepted = 0, badSignatures = 0;
  for (int round = 0; round < 200; ++round) {
    const std::size_t size = 1 + below(10);
    const auto n = static_cast<std::int64_t>(size);
    // The threshold lies between 1 and the vote count, so the certificate can meet it before
    // mutations are applied.
    chain::QuorumCert c = signedCert(n, static_cast<std::uint32_t>(1 + below(size)), chain::Orrin);
    std::string applied;
    const std::size_t count = below(4);  // zero to three mutations
    for (std::size_t m = 0; m < count; ++m) {
      const auto& [name, mutate] = mutations[below(std::size(mutations))];
      const std::size_t i = below(c.Votes.size()), j = below(c.Votes.size());
      mutate(c, i, j, otherMessage);
      applied += std::string(name) + " at " + std::to_string(i) + "/" + std::to_string(j) + "; ";
    }
    SCOPED_TRACE("round " + std::to_string(round) + ", n " + std::to_string(n) + ": " + applied);
    const qor::errors::Status got = ExpectSameVerdict(c, n);
    if (got) ++accepted;
    if (!got && got.error().Is(chain::ErrQCSigInvalid)) ++badSignatures;
  }
  // The mix holds both outcomes in number.
  EXPECT_GE(accepted, 20);
  // Without these floors the rounds could drift to one outcome, and agreement between the routes
  // would then show little.
  EXPECT_GE(badSignatures, 20);
}

TEST(VerifyAgreementTest, OneBadSignatureIsFoundWhicheverVoteHoldsIt) {
  const FixtureRun run;
  const qor::Bytes otherMessage = OtherMessage();
  constexpr std::int64_t n = 16;
  for (std::int64_t bad = 0; bad < n; ++bad) {
    SCOPED_TRACE(bad);
    chain::QuorumCert c = signedCert(n, static_cast<std::uint32_t>(n), chain::Orrin);
    // Voter bad signs with its own key, but over the wrong message, so only verification can
    // reveal the vote; its ID and encoding are in order.
    c.Votes[static_cast<std::size_t>(bad)].Signature = voteSignature(bad, otherMessage);
    const qor::errors::Status got = ExpectSameVerdict(c, n);
    // ASSERT rather than EXPECT, since the next line reads the error.
    ASSERT_FALSE(got.has_value());
    // The text names the vote's index and voter, so a batch must trace its failure back to the
    // exact vote, wherever that vote falls among the 16.
    EXPECT_EQ(got.error().Text(), "chain: cert vote signature failed verification: vote " +
                                      std::to_string(bad) + " voter " + node(bad).String());
  }
}

}  // namespace
}  // namespace pellar
