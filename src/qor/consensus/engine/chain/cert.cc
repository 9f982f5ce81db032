#include "qor/consensus/engine/chain/cert.h"

#include <algorithm>
#include <string_view>

namespace qor::chain {

namespace {

constexpr std::string_view kVoteDomainTag{"QOR/chain/vote/v2\0", 18};

std::uint8_t* PutID(std::uint8_t* p, const ids::ID& id) {
  return std::copy(id.bytes.begin(), id.bytes.end(), p);
}

}  // namespace

Bytes canonicalVoteMessageFor(VotePosition pos, bool accept) {
  Bytes msg(kCanonicalVoteMessageSize);
  std::uint8_t* p = std::copy(kVoteDomainTag.begin(), kVoteDomainTag.end(), msg.data());
  p = PutBigEndian(p, QuorumCertVersion);
  *p++ = QCFinality;
  p = PutID(p, pos.ChainID);
  p = PutBigEndian(p, pos.Height);
  p = PutBigEndian(p, pos.Round);
  p = PutID(p, pos.CanonicalID == ids::Empty ? pos.BlockID : pos.CanonicalID);
  p = PutID(p, pos.ParentCanonicalID == ids::Empty ? pos.ParentID : pos.ParentCanonicalID);
  p = PutID(p, pos.ExecutionStateRoot);
  p = PutID(p, pos.PayloadRoot);
  p = PutID(p, pos.ValidatorSetRoot);
  *p = accept ? 0x01 : 0x00;
  return msg;
}

Bytes CanonicalVoteMessage(const VotePosition& pos) { return canonicalVoteMessageFor(pos, true); }

errors::Status Verify(const QuorumCert* qc, const VoteVerifier* verifier,
                      std::uint64_t epochHeight) {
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
  // Every vote that passes adds one, so this ends equal to the number of votes; it is as wide as
  // the vote count so that it cannot wrap.
  std::size_t verified = 0;
  for (std::size_t i = 0; i < qc->Votes.size(); ++i) {
    const SignedVote& vote = qc->Votes[i];
    if (i > 0 && !(qc->Votes[i - 1].NodeID < vote.NodeID)) {
      return std::unexpected(Errorf("%w: vote %d", ErrQCNotStrictlyIncreasing, i));
    }
    if (!vote.Accept) {
      return std::unexpected(
          Errorf("%w: vote %d voter %s", ErrQCVoteNotAccept, i, vote.NodeID.String()));
    }
    if (!verifier->VerifyVote(vote.NodeID, msg, vote.Signature, epochHeight)) {
      return std::unexpected(
          Errorf("%w: vote %d voter %s", ErrQCSigInvalid, i, vote.NodeID.String()));
    }
    ++verified;
  }
  if (verified < qc->Threshold) {
    return std::unexpected(
        Errorf("%w: have %d need %d", ErrQCBelowThreshold, verified, qc->Threshold));
  }
  return errors::Ok();
}

}  // namespace qor::chain
