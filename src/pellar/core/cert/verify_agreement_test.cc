// Verify gives the same verdict and text whether the fixture registry judges the votes one by
// one or in one batch, on the calling thread or on workers, over certificates of real signatures
// broken in many ways at once; and VerifyManyForPolicy gives each certificate of a sequence what
// VerifyForPolicy gives it alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "pellar/core/cert/fixtures.h"
#include "qor/consensus/engine/chain/cert.h"
#include "qor/consensus/engine/chain/key_table.h"
#include "qor/crypto/bls/workers.h"
#include "testing/verify.h"

namespace pellar {
namespace {

namespace chain = qor::chain;
using qor::bls::Workers;

// Workers of 1, 2 and 4 threads.
std::vector<std::unique_ptr<Workers>> Contexts() {
  std::vector<std::unique_ptr<Workers>> contexts;
  for (const unsigned threads : {1u, 2u, 4u})
    contexts.push_back(std::make_unique<Workers>(threads));
  return contexts;
}

// The same verdict, text and sentinels.
void ExpectSame(const qor::errors::Status& got, const qor::errors::Status& want) {
  EXPECT_EQ(got.has_value(), want.has_value());
  // There are two errors to compare only when both failed; if just one did, the check above has
  // already recorded the mismatch.
  if (got.has_value() || want.has_value()) return;
  EXPECT_EQ(got.error().Text(), want.error().Text());
  for (const qor::errors::Sentinel* s : qor::testing::kVerifySentinels) {
    EXPECT_EQ(got.error().Is(*s), want.error().Is(*s)) << s->Text();
  }
  for (const qor::errors::Sentinel* s :
       {&chain::ErrQCPolicyThresholdZero, &chain::ErrQCBelowRequiredThreshold,
        &chain::ErrQCTierNotAccepted}) {
    EXPECT_EQ(got.error().Is(*s), want.error().Is(*s)) << s->Text();
  }
}

// The verdict of `c` under voters 0 to n - 1 vote by vote, and the same verdict, text and
// sentinels from the batch on the calling thread and on 1, 2 and 4 threads. Returns the
// vote-by-vote result.
qor::errors::Status ExpectSameVerdict(const chain::QuorumCert& c, std::int64_t n) {
  static const std::vector<std::unique_ptr<Workers>> contexts = Contexts();
  const registry committee = registryFor(n);
  // Wrapping the table hides its batch check, so the votes are judged through VerifyVote one by
  // one; this answer is the yardstick for the others. The wrapper keeps a reference, so committee
  // must outlive it.
  const OneByOne plain(committee);
  const qor::errors::Status by_vote = chain::Verify(&c, &plain, 0);
  ExpectSame(chain::Verify(&c, &committee, 0), by_vote);
  for (const auto& workers : contexts) {
    SCOPED_TRACE("threads " + std::to_string(workers->Threads()));
    const chain::KeyTableOnWorkers on_workers(committee, workers.get());
    ExpectSame(chain::Verify(&c, &on_workers, 0), by_vote);
  }
  return by_vote;
}

qor::Bytes OtherMessage() {
  chain::VotePosition other = certPosition();
  // A signature over this message decodes like any other, so under certPosition() only the
  // verification itself can refuse it.
  other.Height += 1;
  return chain::CanonicalVoteMessage(other);
}

TEST(VerifyAgreementTest, BatchAndVoteByVoteAgreeOnManyBrokenCertificates) {
  // Without a run every round would sign again; with it, ten voters and two messages make at most
  // 20 signatures in all 200 rounds.
  const FixtureRun run;
  const qor::Bytes other_message = OtherMessage();
  // A fixed seed repeats the same rounds wherever the standard library is the same; the
  // distribution's algorithm is left to the implementation.
  std::mt19937_64 rng(0x5eed'ba7c'0001);
  // Draws from 0 to n - 1. n must not be 0, where n - 1 would wrap to the largest size.
  const auto below = [&](std::size_t n) {
    return static_cast<std::size_t>(std::uniform_int_distribution<std::size_t>(0, n - 1)(rng));
  };

  using Mutation = void (*)(chain::QuorumCert&, std::size_t, std::size_t, const qor::Bytes&);
  // Each entry gets the certificate, two vote places i and j, and the other message. They are
  // plain function pointers, which cannot capture, so that message comes as a parameter. No
  // mutation removes a vote, so later draws of i and j always have votes to choose from.
  const std::pair<const char*, Mutation> mutations[] = {
      {"signature over another message",
       [](chain::QuorumCert& c, std::size_t i, std::size_t, const qor::Bytes& other) {
         c.Votes[i].Signature = VoteSignature(static_cast<std::int64_t>(i), other);
       }},
      {"flipped signature bit",
       [](chain::QuorumCert& c, std::size_t i, std::size_t j, const qor::Bytes&) {
         // An earlier mutation may have emptied this signature, and the modulo below would then
         // divide by zero. For j = 9 the flip hits byte 9, bit 1.
         if (!c.Votes[i].Signature.empty()) {
           c.Votes[i].Signature[j % c.Votes[i].Signature.size()] ^=
               static_cast<std::uint8_t>(1u << (j % 8));
         }
       }},
      {"signature of another vote",
       [](chain::QuorumCert& c, std::size_t i, std::size_t j, const qor::Bytes&) {
         // i and j may be equal, and then this, like the two entries after it, changes nothing.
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
         // Committees here have at most ten voters, so indexes 100 to 109 are outside all of them.
         c.Votes[i].NodeID = node(static_cast<std::int64_t>(100 + j));
       }},
      {"empty signature", [](chain::QuorumCert& c, std::size_t i, std::size_t,
                             const qor::Bytes&) { c.Votes[i].Signature.clear(); }},
      {"undecodable signature",
       [](chain::QuorumCert& c, std::size_t i, std::size_t j, const qor::Bytes&) {
         // An even j gives the right length with content that does not decode, an odd j one byte
         // too few.
         c.Votes[i].Signature.assign(j % 2 == 0 ? 96 : 95, 0);
       }},
      {"threshold above the vote count",
       [](chain::QuorumCert& c, std::size_t, std::size_t j, const qor::Bytes&) {
         // One to three above the number of votes: with 10 votes and j = 5 the threshold is 13.
         c.Threshold = static_cast<std::uint32_t>(c.Votes.size() + 1 + j % 3);
       }},
      {"threshold zero",
       [](chain::QuorumCert& c, std::size_t, std::size_t, const qor::Bytes&) { c.Threshold = 0; }},
  };

  // Counted because agreement would say little if the certificates had all passed, or had all
  // failed for reasons other than a signature.
  int accepted = 0, bad_signatures = 0;
  for (int round = 0; round < 200; ++round) {
    const std::size_t size = 1 + below(10);
    const auto n = static_cast<std::int64_t>(size);
    chain::QuorumCert c = signedCert(n, static_cast<std::uint32_t>(1 + below(size)), chain::Orrin);
    std::string applied;
    // Zero is drawn for about one round in four, some 50 of the 200, which keeps accepted
    // certificates in the mix.
    const std::size_t count = below(4);  // zero to three mutations
    for (std::size_t m = 0; m < count; ++m) {
      const auto& [name, mutate] = mutations[below(std::size(mutations))];
      const std::size_t i = below(c.Votes.size()), j = below(c.Votes.size());
      mutate(c, i, j, other_message);
      applied += std::string(name) + " at " + std::to_string(i) + "/" + std::to_string(j) + "; ";
    }
    SCOPED_TRACE("round " + std::to_string(round) + ", n " + std::to_string(n) + ": " + applied);
    const qor::errors::Status got = ExpectSameVerdict(c, n);
    if (got) ++accepted;
    if (!got && got.error().Is(chain::ErrQCSigInvalid)) ++bad_signatures;
  }
  // The mix holds both outcomes in number.
  EXPECT_GE(accepted, 20);
  EXPECT_GE(bad_signatures, 20);
}

TEST(VerifyAgreementTest, OneBadSignatureIsFoundWhicheverVoteHoldsIt) {
  const FixtureRun run;
  const qor::Bytes other_message = OtherMessage();
  constexpr std::int64_t n = 16;
  for (std::int64_t bad = 0; bad < n; ++bad) {
    SCOPED_TRACE(bad);
    chain::QuorumCert c = signedCert(n, static_cast<std::uint32_t>(n), chain::Orrin);
    // The voter's own signature, but over another message: this vote alone is wrong, and its voter
    // is still a known one.
    c.Votes[static_cast<std::size_t>(bad)].Signature = VoteSignature(bad, other_message);
    const qor::errors::Status got = ExpectSameVerdict(c, n);
    ASSERT_FALSE(got.has_value());
    // The text must name the place of the bad vote, so a batch has to find out which vote failed,
    // not just that one did.
    EXPECT_EQ(got.error().Text(), "chain: cert vote signature failed verification: vote " +
                                      std::to_string(bad) + " voter " + node(bad).String());
  }
}

constexpr std::int64_t kVoters = 8;
constexpr std::uint32_t kRequired = 5;

// A certificate by all kVoters voters, threshold kRequired, tier Orrin, on certPosition() moved
// up by `height` blocks, so that certificates at different heights sign different messages.
chain::QuorumCert CertAt(std::uint64_t height) {
  chain::QuorumCert c = signedCert(kVoters, kRequired, chain::Orrin);
  if (height == 0) return c;
  // Moving the position makes the old signatures stale, so each vote is signed anew; votes stand
  // in index order, hence place i is voter i.
  c.Position.Height += height;
  const qor::Bytes msg = chain::CanonicalVoteMessage(c.Position);
  for (std::size_t i = 0; i < c.Votes.size(); ++i) {
    c.Votes[i].Signature = VoteSignature(static_cast<std::int64_t>(i), msg);
  }
  return c;
}

// What VerifyManyForPolicy answers for `certs` (against voters 0 to kVoters - 1, quorum
// kRequired, tier Orrin) on the calling thread and on 1, 2 and 4 threads, each the same as
// VerifyForPolicy for each certificate alone.
void ExpectManyAgree(const std::vector<const chain::QuorumCert*>& certs) {
  static const std::vector<std::unique_ptr<Workers>> contexts = Contexts();
  const registry committee = registryFor(kVoters);
  std::vector<qor::errors::Status> alone;
  for (const chain::QuorumCert* c : certs) {
    alone.push_back(chain::VerifyForPolicy(c, &committee, 0, kRequired, chain::Orrin));
  }
  // Null stands for the calling thread, shown as 0 threads in the trace.
  std::vector<Workers*> workers{nullptr};
  for (const auto& w : contexts) workers.push_back(w.get());
  for (Workers* w : workers) {
    SCOPED_TRACE("threads " + std::to_string(w ? w->Threads() : 0));
    const std::vector<qor::errors::Status> many =
        chain::VerifyManyForPolicy(certs, committee, 0, kRequired, chain::Orrin, w);
    // The loop below indexes both lists, so a wrong length must end the check here; an empty input
    // must give an empty answer.
    ASSERT_EQ(many.size(), certs.size());
    for (std::size_t i = 0; i < certs.size(); ++i) {
      SCOPED_TRACE("certificate " + std::to_string(i));
      ExpectSame(many[i], alone[i]);
    }
  }
}

TEST(VerifyAgreementTest, ManyCertificatesAtOnceGetWhatEachGetsAlone) {
  const FixtureRun run;
  const qor::Bytes other_message = OtherMessage();
  using Change = std::function<void(chain::QuorumCert&)>;
  // These are std::function, not plain pointers, because some changes capture other_message by
  // reference; it lives to the end of the test, as they do.
  const std::pair<const char*, Change> changes[] = {
      {"valid", [](chain::QuorumCert&) {}},
      {"signature over another message",
       [&](chain::QuorumCert& c) { c.Votes[2].Signature = VoteSignature(2, other_message); }},
      {"flipped signature bit", [](chain::QuorumCert& c) { c.Votes[5].Signature[40] ^= 0x10; }},
      {"signature of another vote",
       [](chain::QuorumCert& c) { c.Votes[6].Signature = c.Votes[0].Signature; }},
      {"truncated signature", [](chain::QuorumCert& c) { c.Votes[3].Signature.pop_back(); }},
      {"empty signature", [](chain::QuorumCert& c) { c.Votes[0].Signature.clear(); }},
      {"truncated votes", [](chain::QuorumCert& c) { c.Votes.resize(4); }},
      {"relayed with fewer votes and a lower threshold",
       [](chain::QuorumCert& c) {
         // Consistent in itself, with 3 votes for a threshold of 3, but below the 5 that the
         // policy requires.
         c.Votes.resize(3);
         c.Threshold = 3;
       }},
      {"no votes", [](chain::QuorumCert& c) { c.Votes.clear(); }},
      {"wrong tier", [](chain::QuorumCert& c) { c.Tier = chain::Vesk; }},
      {"unknown tier", [](chain::QuorumCert& c) { c.Tier = chain::Finality{7}; }},
      {"wrong version", [](chain::QuorumCert& c) { c.Version = 4; }},
      {"threshold zero", [](chain::QuorumCert& c) { c.Threshold = 0; }},
      {"unknown voter", [](chain::QuorumCert& c) { c.Votes[7].NodeID = node(100); }},
      {"unknown voter after a bad signature",
       [&](chain::QuorumCert& c) {
         // Two faults in one certificate: which of them is reported depends on the order of the
         // checks, and the batch must report the same one.
         c.Votes[1].Signature = VoteSignature(1, other_message);
         c.Votes[7].NodeID = node(100);
       }},
      {"reject vote", [](chain::QuorumCert& c) { c.Votes[4].Accept = false; }},
      {"reject vote after a bad signature",
       [&](chain::QuorumCert& c) {
         c.Votes[0].Signature = VoteSignature(0, other_message);
         c.Votes[1].Accept = false;
       }},
      {"unsorted", [](chain::QuorumCert& c) { std::swap(c.Votes[2], c.Votes[3]); }},
      {"duplicate voter", [](chain::QuorumCert& c) { c.Votes[5] = c.Votes[4]; }},
      {"bad signatures in two votes",
       [](chain::QuorumCert& c) { std::swap(c.Votes[1].Signature, c.Votes[6].Signature); }},
  };
  std::vector<chain::QuorumCert> certs;
  for (std::size_t i = 0; i < std::size(changes); ++i) {
    // Heights cycle through 0 to 3, so one call mixes certificates that share a position with ones
    // that do not.
    certs.push_back(CertAt(i % 4));
    changes[i].second(certs.back());
  }
  std::vector<const chain::QuorumCert*> sequence;
  // Pointers are taken only now, since push_back may have moved the certificates while the vector
  // grew.
  for (const chain::QuorumCert& c : certs) sequence.push_back(&c);
  // Goes in at index 3, so certs[3] and those after it move up one place, and an index slip around
  // the null would show.
  sequence.insert(sequence.begin() + 3, nullptr);  // no certificate at all
  ExpectManyAgree(sequence);
  ExpectManyAgree({});
  ExpectManyAgree({&certs[1]});
}

TEST(VerifyAgreementTest, OneBadCertificateAtEveryPlaceAndAllBad) {
  const FixtureRun run;
  constexpr std::size_t kCerts = 9;
  std::vector<chain::QuorumCert> valid, bad;
  for (std::size_t i = 0; i < kCerts; ++i) {
    valid.push_back(CertAt(i));
    bad.push_back(valid.back());
    // Places i and i + 3 modulo 8, never equal: i = 6 swaps votes 6 and 1. Both signatures are
    // real ones over the same message and their sum stays the same, so a batch check that merely
    // added them up would miss the swap.
    std::swap(bad.back().Votes[i % kVoters].Signature,
              bad.back().Votes[(i + 3) % kVoters].Signature);
  }
  // Runs one past the last index: 0 to 8 put the bad certificate at that place, 9 makes all nine
  // bad.
  for (std::size_t at = 0; at <= kCerts; ++at) {
    SCOPED_TRACE(at == kCerts ? std::string("all bad") : "bad at " + std::to_string(at));
    std::vector<const chain::QuorumCert*> sequence;
    for (std::size_t i = 0; i < kCerts; ++i) {
      sequence.push_back(at == kCerts || i == at ? &bad[i] : &valid[i]);
    }
    ExpectManyAgree(sequence);
  }
}

}  // namespace
}  // namespace pellar
