/*
 * Checks which certificates Verify and VerifyForPolicy accept, which refusal comes first when
 * several apply, and how the verifier is called on the way. The tests start from a valid
 * certificate, usually Base(), change it and pass it on with a fake verifier that needs no real
 * cryptography. RecordingVerifier answers vote by vote and keeps its calls, so a test can prove
 * that no signature was checked after a refusal. BatchOnly stands for verifiers that judge all
 * votes in one call. Refusals are compared by full text and, in most tests, by sentinel, so
 * wording and error identity are both fixed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "qor/consensus/engine/chain/cert.h"
#include "qor/consensus/engine/chain/cert_codec.h"
#include "testing/ids.h"
#include "testing/verify.h"

namespace qor::chain {
namespace {

using qor::testing::Node;

// Eight different bytes, so that a truncated or byte-swapped epoch height would not compare equal.
constexpr std::uint64_t kEpoch = 0x0102030405060708;

// A voter that Base() does not contain and that sorts after its four, so it can replace the last
// vote without breaking the order.
ids::NodeID Far() {
  ids::NodeID n;
  n.bytes.fill(0xEE);
  return n;
}

// The one signature the fake verifier accepts from `voter`: distinct per voter.
Bytes GoodSignature(const ids::NodeID& voter) {
  // The voter's bytes overwrite the front of the filler, so they must fit in 96 bytes. Changing
  // byte 0 therefore spoils the part that ties the signature to its voter.
  Bytes sig(96, 0x5A);
  std::copy(voter.bytes.begin(), voter.bytes.end(), sig.begin());
  return sig;
}

// SignedCert puts this position in its certificates, and BatchOnly rebuilds the expected message
// from it, so the two must stay the same.
VotePosition Position() {
  VotePosition pos;
  pos.ChainID.bytes.fill(0xC1);
  pos.Height = 72;
  pos.Round = 3;
  pos.BlockID.bytes.fill(0xB1);
  return pos;
}

// A certificate that every voter in `voters` signed, in the order given.
QuorumCert SignedCert(const std::vector<ids::NodeID>& voters, std::uint32_t threshold,
                      Finality tier = Orrin) {
  QuorumCert qc;
  qc.Version = QuorumCertVersion;
  qc.Type = QCFinality;
  qc.Tier = tier;
  qc.Position = Position();
  qc.Threshold = threshold;
  for (const ids::NodeID& v : voters) qc.Votes.push_back({v, true, GoodSignature(v)});
  return qc;
}

// Four sorted accept votes against a threshold of 3. It passes Verify as it stands, so a refusal
// after a mutation is due to that mutation.
QuorumCert Base() { return SignedCert({Node(1), Node(2), Node(3), Node(4)}, 3); }

// Knows the voters it is given and accepts exactly their good signatures; records every call.
class RecordingVerifier final : public VoteVerifier {
 public:
  // Owns copies of the message and signature, because the views passed to VerifyVote need not
  // outlive the call.
  struct Call {
    ids::NodeID voter;
    Bytes msg;
    Bytes sig;
    std::uint64_t epoch_height;
  };

  explicit RecordingVerifier(const std::vector<ids::NodeID>& known) {
    for (const ids::NodeID& v : known) known_.emplace(v, GoodSignature(v));
  }

  bool VerifyVote(ids::NodeID voter, ByteView msg, ByteView sig,
                  std::uint64_t epoch_height) const override {
    // Recorded before the lookup, so a refused vote counts as a call too: an unknown voter at vote
    // 3 gives 4 calls.
    calls_.push_back(
        {voter, Bytes(msg.begin(), msg.end()), Bytes(sig.begin(), sig.end()), epoch_height});
    const auto it = known_.find(voter);
    // The four-iterator form of std::equal also compares lengths, so an empty or shortened
    // signature is refused and nothing is read past its end.
    return it != known_.end() &&
           std::equal(sig.begin(), sig.end(), it->second.begin(), it->second.end());
  }

  const std::vector<Call>& Calls() const { return calls_; }

 private:
  std::map<ids::NodeID, Bytes> known_;
  // Mutable because VerifyVote is const in the interface but has to record.
  mutable std::vector<Call> calls_;
};

// VerifyVote was called exactly for votes 0 to n - 1 of `qc`, in order, each with the vote's own
// voter and signature, the certificate's accept message and the epoch height unchanged.
void ExpectCalledForFirst(const RecordingVerifier& verifier, const QuorumCert& qc, std::size_t n) {
  const auto& calls = verifier.Calls();
  // A fatal failure here leaves only this helper, before the loop could index past the recorded
  // calls. `n` must not exceed the number of votes in `qc`.
  ASSERT_EQ(calls.size(), n);
  const Bytes msg = CanonicalVoteMessage(qc.Position);
  for (std::size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(calls[i].voter, qc.Votes[i].NodeID);
    EXPECT_EQ(calls[i].sig, qc.Votes[i].Signature);
    EXPECT_EQ(calls[i].msg, msg);
    EXPECT_EQ(calls[i].epoch_height, kEpoch);
  }
}

// Text forms of Node(1), Node(2), Node(4) and Far(), as refusals name their voters.
constexpr char kNode1[] = "NodeID-6HgC8KRBEhXYbF4riJyJFLSHt37UNuRt";
constexpr char kNode2[] = "NodeID-BaMPFdqMUQ46BV8iRcwbVfsam55kMqcp";
constexpr char kNode4[] = "NodeID-N9hmWGfhwo7BMyGRrEtBzLkAX9Bj1SFF";
constexpr char kFar[] = "NodeID-NnN431foAmRELbcd8FAX7nfioe9S1qk6F";

// One change to Base() and the refusal it must cause. A row that leaves out the two flags passes
// both the certificate and the verifier.
struct RefusalCase {
  std::string name;
  std::function<void(QuorumCert&)> mutate;
  const errors::Sentinel* want;
  std::string text;
  std::size_t calls;  // VerifyVote was called for votes 0 to calls - 1
  bool absent_cert = false;
  bool absent_verifier = false;
};

TEST(VerifyTest, EveryRefusalInOrderWithItsTextAndNoSignatureWorkAfterIt) {
  const auto none = [](QuorumCert&) {};
  // The returned function captures `t` by value because it is stored in the table and runs after
  // this call has ended.
  const auto tier = [](std::uint8_t t) {
    return [t](QuorumCert& qc) { qc.Tier = static_cast<Finality>(t); };
  };
  const std::string tier_text =
      "chain: quorum cert finality tier is not Vesk or Orrin (a cert attests exactly one of the "
      "two accept/export tiers): tier=";
  const std::string sig_text = "chain: cert vote signature failed verification: vote ";

  // Rows follow the order of the checks, and a row with two faults shows which is reported. Within
  // the votes the lowest failing index wins, with order checked before the accept flag and both
  // before the signature. The threshold is compared last: 4 votes against 5 is refused only after
  // all 4 signatures were checked.
  const RefusalCase cases[] = {
      {"absent certificate", none, &ErrQCNil, "chain: nil quorum cert", 0, true},
      {"absent certificate and verifier", none, &ErrQCNil, "chain: nil quorum cert", 0, true, true},
      {"absent verifier before any field", [](QuorumCert& qc) { qc.Version = 4; },
       &ErrQCVerifierNil,
       "chain: vote verifier is nil; cannot verify a cert's signatures \xE2\x80\x94 fail closed", 0,
       false, true},
      {"version", [](QuorumCert& qc) { qc.Version = 4; }, &ErrQCVersion,
       "chain: quorum cert version mismatch: got 4 want 3", 0},
      {"version before type",
       [](QuorumCert& qc) {
         // Both fields are wrong, and the expected text names only the version.
         qc.Version = 0xFFFF;
         qc.Type = static_cast<QCType>(127);
       },
       &ErrQCVersion, "chain: quorum cert version mismatch: got 65535 want 3", 0},
      {"type", [](QuorumCert& qc) { qc.Type = static_cast<QCType>(127); }, &ErrQCType,
       "chain: quorum cert type mismatch: got 127 want 1", 0},
      {"tier ambrel", tier(0), &ErrQCUnknownTier, tier_text + "ambrel", 0},
      {"tier rusk", tier(1), &ErrQCUnknownTier, tier_text + "rusk", 0},
      {"tier dalm", tier(4), &ErrQCUnknownTier, tier_text + "dalm", 0},
      {"tier 5", tier(5), &ErrQCUnknownTier, tier_text + "unknown", 0},
      {"tier 255", tier(255), &ErrQCUnknownTier, tier_text + "unknown", 0},
      {"threshold zero before no votes",
       [](QuorumCert& qc) {
         qc.Threshold = 0;
         qc.Votes.clear();
       },
       &ErrQCThresholdZero, "chain: quorum cert threshold (alpha) is zero", 0},
      {"no votes", [](QuorumCert& qc) { qc.Votes.clear(); }, &ErrQCNoVotes,
       "chain: quorum cert has no votes", 0},
      {"duplicate voter", [](QuorumCert& qc) { qc.Votes[2] = qc.Votes[1]; },
       &ErrQCNotStrictlyIncreasing,
       "chain: cert voters are not strictly increasing (duplicate or unsorted node id): vote 2", 2},
      {"unsorted", [](QuorumCert& qc) { std::swap(qc.Votes[0], qc.Votes[1]); },
       &ErrQCNotStrictlyIncreasing,
       "chain: cert voters are not strictly increasing (duplicate or unsorted node id): vote 1", 1},
      {"unsorted reject vote is refused for its order",
       [](QuorumCert& qc) {
         // After the swap, vote 1 is Node(1) behind Node(2) and is also a reject vote. The order
         // refusal must win, with only vote 0 passed to the verifier.
         std::swap(qc.Votes[0], qc.Votes[1]);
         qc.Votes[1].Accept = false;
       },
       &ErrQCNotStrictlyIncreasing,
       "chain: cert voters are not strictly increasing (duplicate or unsorted node id): vote 1", 1},
      {"reject vote", [](QuorumCert& qc) { qc.Votes[1].Accept = false; }, &ErrQCVoteNotAccept,
       std::string("chain: cert carries a non-accept vote: vote 1 voter ") + kNode2, 1},
      {"flipped signature byte", [](QuorumCert& qc) { qc.Votes[1].Signature[0] ^= 0x01; },
       &ErrQCSigInvalid, sig_text + "1 voter " + kNode2, 2},
      {"signature of another vote",
       [](QuorumCert& qc) { qc.Votes[3].Signature = qc.Votes[0].Signature; }, &ErrQCSigInvalid,
       sig_text + "3 voter " + kNode4, 4},
      {"empty signature", [](QuorumCert& qc) { qc.Votes[0].Signature.clear(); }, &ErrQCSigInvalid,
       sig_text + "0 voter " + kNode1, 1},
      {"unknown voter",
       [](QuorumCert& qc) {
         // The signature is the right one for Far(), so the refusal can come only from the
         // verifier not knowing this voter.
         qc.Votes[3].NodeID = Far();
         qc.Votes[3].Signature = GoodSignature(Far());
       },
       &ErrQCSigInvalid, sig_text + "3 voter " + kFar, 4},
      {"below threshold", [](QuorumCert& qc) { qc.Threshold = 5; }, &ErrQCBelowThreshold,
       "chain: distinct accept votes below quorum threshold (alpha): have 4 need 5", 4},
  };

  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    QuorumCert qc = Base();
    const RecordingVerifier verifier({Node(1), Node(2), Node(3), Node(4)});
    c.mutate(qc);
    // Copied after the mutation, so that the comparison at the end shows only what Verify itself
    // might change.
    const QuorumCert before = qc;

    const errors::Status got =
        Verify(c.absent_cert ? nullptr : &qc, c.absent_verifier ? nullptr : &verifier, kEpoch);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().Text(), c.text);
    // Exactly the wanted sentinel must match. The comparison is by address, so `want` has to point
    // to the same object as the list does.
    for (const errors::Sentinel* s : qor::testing::kVerifySentinels) {
      EXPECT_EQ(got.error().Is(*s), s == c.want) << s->Text();
    }
    ExpectCalledForFirst(verifier, qc, c.calls);
    // The encodings are compared in place of the structs, which needs MarshalBinary to accept
    // refused certificates too, such as one without votes.
    EXPECT_EQ(MarshalBinary(&qc).value(), MarshalBinary(&before).value())
        << "Verify changed the certificate";
  }
}

TEST(VerifyTest, AcceptsAtLeastThresholdSortedAcceptVotesAtVeskOrOrrin) {
  struct Case {
    std::string name;
    QuorumCert qc;
  };
  const Case cases[] = {
      {"threshold below the vote count", Base()},
      {"threshold equal to the vote count", SignedCert({Node(1), Node(2), Node(3), Node(4)}, 4)},
      {"tier vesk", SignedCert({Node(1), Node(2), Node(3), Node(4)}, 3, Vesk)},
      {"one vote", SignedCert({Node(1)}, 1)},
      // Unsigned byte order: 0x80 after 0x7F, and the last byte decides when all else is equal.
      {"unsigned byte order",
       SignedCert({Node(0x00, 0xFF), Node(0x7F), Node(0x80), Node(0x80, 0x01), Far()}, 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The verifier learns its voters from the certificate itself, since the rows use different
    // sets.
    std::vector<ids::NodeID> voters;
    for (const SignedVote& v : c.qc.Votes) voters.push_back(v.NodeID);
    const RecordingVerifier verifier(voters);
    const errors::Status got = Verify(&c.qc, &verifier, kEpoch);
    // The text is streamed only when the expectation fails, so error() is not reached on an
    // accepted certificate.
    EXPECT_TRUE(got.has_value()) << got.error().Text();
    // Reaching the threshold does not end the checking: Base() needs 3 votes, yet all 4 signatures
    // are verified.
    ExpectCalledForFirst(verifier, c.qc, c.qc.Votes.size());
  }
}

// A verifier that judges many votes at once: Verify asks its FirstInvalidVote once, for the votes
// before the first order or accept refusal, and never asks VerifyVote.
class BatchOnly final : public VoteVerifier {
 public:
  // `first_invalid` is the index of the first bad vote; a value at or above the number of votes
  // asked about means that all are good.
  explicit BatchOnly(std::size_t first_invalid) : first_invalid_(first_invalid) {}
  bool VerifyVote(ids::NodeID, ByteView, ByteView, std::uint64_t) const override {
    ADD_FAILURE() << "VerifyVote asked of a verifier that judges votes at once";
    return false;
  }
  std::size_t FirstInvalidVote(std::span<const SignedVote> votes, ByteView msg,
                               std::uint64_t epoch_height) const override {
    asked.push_back(votes.size());
    EXPECT_EQ(Bytes(msg.begin(), msg.end()), CanonicalVoteMessage(Position()));
    EXPECT_EQ(epoch_height, kEpoch);
    // The result equals the number of votes when none fails. With a reject at vote 2 only 2 votes
    // are asked about, so a configured 4 becomes 2, meaning all valid.
    return std::min(first_invalid_, votes.size());
  }
  mutable std::vector<std::size_t> asked;  // the number of votes of each call

 private:
  std::size_t first_invalid_;
};

TEST(VerifyTest, AVerifierThatJudgesVotesAtOnceIsAskedOnce) {
  struct Case {
    std::string name;
    std::size_t first_invalid;
    bool reject_vote2;
    std::string text;  // empty: accepted
  };
  const std::string sig_text = "chain: cert vote signature failed verification: vote ";
  // A signature failure at a lower index beats a later reject vote: vote 0 is reported although
  // vote 2 rejects. If the signatures before it hold, the reject vote is reported.
  const Case cases[] = {
      {"all valid", 4, false, ""},
      {"vote 1 invalid", 1, false, sig_text + "1 voter " + kNode2},
      {"a bad signature before a reject vote", 0, true, sig_text + "0 voter " + kNode1},
      {"a reject vote after good signatures", 4, true,
       "chain: cert carries a non-accept vote: vote 2 voter " + Node(3).String()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QuorumCert qc = Base();
    if (c.reject_vote2) qc.Votes[2].Accept = false;
    const BatchOnly verifier(c.first_invalid);
    const errors::Status got = Verify(&qc, &verifier, kEpoch);
    // The braces build a list with one element, so this checks both that there was a single call
    // and that it covered 2 or 4 votes.
    EXPECT_EQ(verifier.asked, std::vector<std::size_t>{c.reject_vote2 ? 2u : 4u});
    if (c.text.empty()) {
      EXPECT_TRUE(got.has_value()) << got.error().Text();
    } else {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error().Text(), c.text);
    }
  }
}

TEST(VerifyForPolicyTest, RefusesWhatVerifyAcceptsBelowTheCallersQuorumOrAtAnotherTier) {
  struct Case {
    std::string name;
    QuorumCert qc;
    // The caller's own minimum, independent of the Threshold that the certificate declares about
    // itself.
    std::uint32_t required;
    Finality accepted;
    const errors::Sentinel* want;  // null: accepted
    std::string text;
  };
  // A certificate with one vote and threshold 1 satisfies Verify, but not a caller who requires 3.
  // What counts is the number of votes, not the declared threshold: Base() declares 3 and still
  // passes a requirement of 4. When tier and count are both wrong, the tier is reported.
  const Case cases[] = {
      {"one vote declaring threshold 1", SignedCert({Node(1)}, 1), 3, Orrin,
       &ErrQCBelowRequiredThreshold,
       "chain: distinct accept votes below the required quorum threshold: have 1 need 3"},
      {"declared threshold below the required one", Base(), 5, Orrin, &ErrQCBelowRequiredThreshold,
       "chain: distinct accept votes below the required quorum threshold: have 4 need 5"},
      {"another tier", SignedCert({Node(1), Node(2), Node(3), Node(4)}, 3, Vesk), 3, Orrin,
       &ErrQCTierNotAccepted,
       "chain: quorum cert finality tier is not the accepted tier: tier=vesk want orrin"},
      {"tier before threshold", SignedCert({Node(1)}, 1, Vesk), 3, Orrin, &ErrQCTierNotAccepted,
       "chain: quorum cert finality tier is not the accepted tier: tier=vesk want orrin"},
      {"an accepted tier no certificate can carry", Base(), 1, Dalm, &ErrQCTierNotAccepted,
       "chain: quorum cert finality tier is not the accepted tier: tier=orrin want dalm"},
      {"required threshold zero", Base(), 0, Orrin, &ErrQCPolicyThresholdZero,
       "chain: required quorum threshold is zero"},
      {"exactly the required votes", Base(), 4, Orrin, nullptr, ""},
      {"more votes than required", SignedCert({Node(1), Node(2), Node(3), Node(4)}, 3, Vesk), 2,
       Vesk, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RecordingVerifier verifier({Node(1), Node(2), Node(3), Node(4)});
    // Plain Verify has to accept the certificate first, so that a refusal below can come only from
    // the policy.
    ASSERT_TRUE(Verify(&c.qc, &verifier, kEpoch).has_value());
    const errors::Status got = VerifyForPolicy(&c.qc, &verifier, kEpoch, c.required, c.accepted);
    if (c.want == nullptr) {
      EXPECT_TRUE(got.has_value()) << got.error().Text();
      continue;
    }
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().Text(), c.text);
    EXPECT_TRUE(got.error().Is(*c.want));
  }
}

TEST(VerifyForPolicyTest, VerifysRefusalComesFirstUnchanged) {
  // Each certificate also fails the policy (tier Vesk wanted, 9 votes required).
  const std::function<void(QuorumCert&)> mutations[] = {
      [](QuorumCert& qc) { qc.Version = 4; },
      [](QuorumCert& qc) { qc.Tier = Ambrel; },
      [](QuorumCert& qc) { qc.Threshold = 0; },
      [](QuorumCert& qc) { std::swap(qc.Votes[0], qc.Votes[1]); },
      [](QuorumCert& qc) { qc.Votes[2].Accept = false; },
      [](QuorumCert& qc) { qc.Votes[3].Signature.clear(); },
      [](QuorumCert& qc) { qc.Threshold = 5; },
  };
  // Shared by all mutations, so its recorded calls pile up; this test compares only the verdicts.
  const RecordingVerifier verifier({Node(1), Node(2), Node(3), Node(4)});
  for (std::size_t m = 0; m < std::size(mutations); ++m) {
    SCOPED_TRACE(m);
    QuorumCert qc = Base();
    mutations[m](qc);
    const errors::Status plain = Verify(&qc, &verifier, kEpoch);
    // Four votes cannot meet 9 and Base() has tier Orrin, so a policy check that ran first would
    // give a different error.
    const errors::Status policy = VerifyForPolicy(&qc, &verifier, kEpoch, 9, Vesk);
    ASSERT_FALSE(plain.has_value());
    ASSERT_FALSE(policy.has_value());
    // Equal texts also show that VerifyForPolicy adds no wording of its own to the refusal.
    EXPECT_EQ(policy.error().Text(), plain.error().Text());
    for (const errors::Sentinel* s : qor::testing::kVerifySentinels) {
      EXPECT_EQ(policy.error().Is(*s), plain.error().Is(*s)) << s->Text();
    }
  }
  // Certificate, verifier and required threshold are all unusable here, and the absent certificate
  // must be the one reported.
  const errors::Status nil = VerifyForPolicy(nullptr, nullptr, kEpoch, 0, Vesk);
  ASSERT_FALSE(nil.has_value());
  EXPECT_TRUE(nil.error().Is(ErrQCNil));
}

}  // namespace
}  // namespace qor::chain
