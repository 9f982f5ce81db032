/*
 * Builds the byte message that votes sign and judges quorum certificates against it. Verify
 * refuses bad certificate fields first, then runs the vote checks that need no signature work,
 * hands the votes that passed to the verifier, and compares the count with the threshold last.
 * VerifyForPolicy runs Verify and then applies the caller's own threshold and tier. Nothing is
 * kept between calls, and each refusal wraps one of the sentinels defined here, so a caller can
 * tell the cases apart.
 */
#include "qor/consensus/engine/chain/cert.h"

#include <algorithm>
#include <span>
#include <string_view>

namespace qor::chain {

// A constexpr object at namespace scope has internal linkage by default; the extern declarations
// in cert.h, seen first, are what make these sentinels visible to other translation units. A new
// sentinel needs its declaration there too.
constexpr errors::Sentinel ErrQCNil{"chain: nil quorum cert"};
constexpr errors::Sentinel ErrQCVersion{"chain: quorum cert version mismatch"};
constexpr errors::Sentinel ErrQCType{"chain: quorum cert type mismatch"};
constexpr errors::Sentinel ErrQCNoVotes{"chain: quorum cert has no votes"};
constexpr errors::Sentinel ErrQCThresholdZero{"chain: quorum cert threshold (alpha) is zero"};
constexpr errors::Sentinel ErrQCNotStrictlyIncreasing{
    "chain: cert voters are not strictly increasing (duplicate or unsorted node id)"};
constexpr errors::Sentinel ErrQCBelowThreshold{
    "chain: distinct accept votes below quorum threshold (alpha)"};
constexpr errors::Sentinel ErrQCVoteNotAccept{"chain: cert carries a non-accept vote"};
constexpr errors::Sentinel ErrQCSigInvalid{"chain: cert vote signature failed verification"};
constexpr errors::Sentinel ErrQCVerifierNil{
    "chain: vote verifier is nil; cannot verify a cert's signatures \u2014 fail closed"};
constexpr errors::Sentinel ErrQCUnknownTier{
    "chain: quorum cert finality tier is not Vesk or Orrin (a cert attests exactly one of the two "
    "accept/export tiers)"};
constexpr errors::Sentinel ErrQCPolicyThresholdZero{"chain: required quorum threshold is zero"};
constexpr errors::Sentinel ErrQCBelowRequiredThreshold{
    "chain: distinct accept votes below the required quorum threshold"};
constexpr errors::Sentinel ErrQCTierNotAccepted{
    "chain: quorum cert finality tier is not the accepted tier"};

namespace {

// The explicit length keeps the zero byte in the tag. Built from the literal alone, the view would
// stop at that byte with 17 characters, and every later field would move down by one.
constexpr std::string_view kVoteDomainTag{"QOR/chain/vote/v2\0", 18};

// Returns the position after the ID, so that the writes of the message can be chained.
std::uint8_t* PutID(std::uint8_t* p, const ids::ID& id) {
  return std::copy(id.bytes.begin(), id.bytes.end(), p);
}

// The checks of vote i that need no signature work: its voter above the one before, and an
// accept vote.
errors::Status CheapCheck(const std::vector<SignedVote>& votes, std::size_t i) {
  using errors::Errorf;
  // Comparing with the one neighbour is enough to prove all voters distinct, because Verify calls
  // this for i = 0, 1, 2 and so on and stops at the first refusal. Equal IDs fail the strict
  // comparison just as unsorted ones do.
  if (i > 0 && !(votes[i - 1].NodeID < votes[i].NodeID)) {
    return std::unexpected(Errorf("%w: vote %d", ErrQCNotStrictlyIncreasing, i));
  }
  if (!votes[i].Accept) {
    return std::unexpected(
        Errorf("%w: vote %d voter %s", ErrQCVoteNotAccept, i, votes[i].NodeID.String()));
  }
  return errors::Ok();
}

}  // namespace

Bytes canonicalVoteMessageFor(VotePosition pos, bool accept) {
  Bytes msg(kCanonicalVoteMessageSize);
  PutCanonicalVoteMessage(std::span<std::uint8_t, kCanonicalVoteMessageSize>(msg), pos, accept);
  return msg;
}

void PutCanonicalVoteMessage(std::span<std::uint8_t, kCanonicalVoteMessageSize> out,
                             const VotePosition& pos, bool accept) {
  // Each write starts where the last one ended, and none is checked against the end of `out`: the
  // field widths must add up to 226, so a new or wider field needs a new
  // kCanonicalVoteMessageSize.
  std::uint8_t* p = std::copy(kVoteDomainTag.begin(), kVoteDomainTag.end(), out.data());
  p = PutBigEndian(p, QuorumCertVersion);
  *p++ = QCFinality;
  p = PutID(p, pos.ChainID);
  p = PutBigEndian(p, pos.Height);
  p = PutBigEndian(p, pos.Round);
  // The block and its parent fall back independently. Once CanonicalID is set, BlockID has no
  // effect on the message, so positions that differ only there share their signatures.
  p = PutID(p, pos.CanonicalID == ids::Empty ? pos.BlockID : pos.CanonicalID);
  p = PutID(p, pos.ParentCanonicalID == ids::Empty ? pos.ParentID : pos.ParentCanonicalID);
  p = PutID(p, pos.ExecutionStateRoot);
  p = PutID(p, pos.PayloadRoot);
  p = PutID(p, pos.ValidatorSetRoot);
  *p = accept ? 0x01 : 0x00;
}

Bytes CanonicalVoteMessage(const VotePosition& pos) { return canonicalVoteMessageFor(pos, true); }

std::size_t VoteVerifier::FirstInvalidVote(std::span<const SignedVote> votes, ByteView msg,
                                           std::uint64_t epoch_height) const {
  for (std::size_t i = 0; i < votes.size(); ++i) {
    if (!VerifyVote(votes[i].NodeID, msg, votes[i].Signature, epoch_height)) return i;
  }
  return votes.size();
}

errors::Status Verify(const QuorumCert* qc, const VoteVerifier* verifier,
                      std::uint64_t epoch_height) {
  using errors::Errorf;
  if (qc == nullptr) return std::unexpected(errors::Error(ErrQCNil));
  if (verifier == nullptr) return std::unexpected(errors::Error(ErrQCVerifierNil));
  if (qc->Version != QuorumCertVersion) {
    return std::unexpected(
        Errorf("%w: got %d want %d", ErrQCVersion, qc->Version, QuorumCertVersion));
  }
  if (qc->Type != QCFinality) {
    return std::unexpected(
        Errorf("%w: got %d want %d", ErrQCType, std::uint8_t{qc->Type}, std::uint8_t{QCFinality}));
  }
  if (qc->Tier != Vesk && qc->Tier != Orrin) {
    return std::unexpected(Errorf("%w: tier=%s", ErrQCUnknownTier, String(qc->Tier)));
  }
  if (qc->Threshold == 0) return std::unexpected(errors::Error(ErrQCThresholdZero));
  if (qc->Votes.empty()) return std::unexpected(errors::Error(ErrQCNoVotes));

  const Bytes msg = CanonicalVoteMessage(qc->Position);
  const std::vector<SignedVote>& votes = qc->Votes;
  // k: the first vote the cheap checks refuse, or the number of votes.
  std::size_t k = 0;
  errors::Status refusal = errors::Ok();
  while (k < votes.size()) {
    refusal = CheapCheck(votes, k);
    if (!refusal) break;
    ++k;
  }
  // k is 0 only when vote 0 itself is refused, since an empty vote list was turned away above; the
  // verifier is then not called, and bad = 0 is not below k, so the refusal is returned.
  const std::size_t bad =
      k == 0 ? 0 : verifier->FirstInvalidVote(std::span(votes).first(k), msg, epoch_height);
  // A bad signature comes before vote k in the list, so it must be reported ahead of the refusal
  // at k. With vote 3 out of order and vote 1 badly signed, k is 3, bad is 1, and the caller hears
  // about vote 1.
  if (bad < k) {
    return std::unexpected(
        Errorf("%w: vote %d voter %s", ErrQCSigInvalid, bad, votes[bad].NodeID.String()));
  }
  if (!refusal) return refusal;
  // Every vote passed, so the count of verified votes is the number of votes.
  const std::size_t verified = k;
  if (verified < qc->Threshold) {
    return std::unexpected(
        Errorf("%w: have %d need %d", ErrQCBelowThreshold, verified, qc->Threshold));
  }
  return errors::Ok();
}

errors::Status VerifyForPolicy(const QuorumCert* qc, const VoteVerifier* verifier,
                               std::uint64_t epoch_height, std::uint32_t required_threshold,
                               Finality accepted_tier) {
  using errors::Errorf;
  // This has to come first: it turns away a null certificate before qc->Tier is read, and it is
  // what makes the size of Votes a count of distinct voters.
  if (auto verified = Verify(qc, verifier, epoch_height); !verified) return verified;
  // Without this check a zero would accept any certificate that Verify accepts, since no unsigned
  // size is below 0.
  if (required_threshold == 0) return std::unexpected(errors::Error(ErrQCPolicyThresholdZero));
  if (qc->Tier != accepted_tier) {
    return std::unexpected(Errorf("%w: tier=%s want %s", ErrQCTierNotAccepted, String(qc->Tier),
                                  String(accepted_tier)));
  }
  // Verify accepted, so every vote is a verified accept vote by a distinct voter.
  if (qc->Votes.size() < required_threshold) {
    // A certificate that declares threshold 1 and holds one valid vote passes Verify, but with a
    // required threshold of 3 it ends here with "have 1 need 3".
    return std::unexpected(Errorf("%w: have %d need %d", ErrQCBelowRequiredThreshold,
                                  qc->Votes.size(), required_threshold));
  }
  return errors::Ok();
}

}  // namespace qor::chain
