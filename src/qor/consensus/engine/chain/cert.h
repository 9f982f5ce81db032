// Vote positions and the canonical vote message every vote signs.
//
// The message is exactly 226 bytes, big-endian, nothing length-prefixed:
//   0  18  domain tag "QOR/chain/vote/v2" and one zero byte
//  18   2  version 3         20   1  type 0x01 (QCFinality)
//  21  32  ChainID           53   8  Height        61   4  Round
//  65  32  CanonicalID, or BlockID when CanonicalID is empty
//  97  32  ParentCanonicalID, or ParentID when ParentCanonicalID is empty
// 129  32  ExecutionStateRoot   161  32  PayloadRoot   193  32  ValidatorSetRoot
// 225   1  accept: 0x01, or 0x00 for the reject form
//
// A quorum certificate gathers signed votes on one position. It is a plain record: nothing in it
// enforces the validity rules, which only Verify checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "qor/common/bytes.h"
#include "qor/common/export.h"
#include "qor/consensus/engine/chain/finality.h"
#include "qor/errors/error.h"
#include "qor/ids/id.h"

namespace qor::chain {

// The certificate type; QCFinality is the only named value. Printed as a decimal number.
enum QCType : std::uint8_t {
  QCFinality = 1,
};

// The only certificate version the engine accepts; also the version field of every message.
inline constexpr std::uint16_t QuorumCertVersion = 3;

inline constexpr std::size_t kCanonicalVoteMessageSize = 226;

// The position a vote binds. Any combination of values is a valid position.
struct VotePosition {
  ids::ID ChainID;
  std::uint64_t Height = 0;
  std::uint32_t Round = 0;
  ids::ID BlockID;
  ids::ID ParentID;
  ids::ID CanonicalID;        // empty: BlockID serves as the canonical identity
  ids::ID ParentCanonicalID;  // empty: ParentID serves as the canonical identity
  ids::ID ExecutionStateRoot;
  ids::ID PayloadRoot;
  ids::ID ValidatorSetRoot;
};

// The 226-byte message for `pos`, with the given accept byte; one allocation.
QOR_EXPORT Bytes canonicalVoteMessageFor(VotePosition pos, bool accept);

// The same 226 bytes written into `out`, with no allocation (the C interface writes the caller's
// array).
QOR_EXPORT void PutCanonicalVoteMessage(std::span<std::uint8_t, kCanonicalVoteMessageSize> out,
                                        const VotePosition& pos, bool accept);

// The accept form, the one every signer and verifier uses.
QOR_EXPORT Bytes CanonicalVoteMessage(const VotePosition& pos);

// One voter's vote. The signature may have any length, including zero.
struct SignedVote {
  ids::NodeID NodeID;
  bool Accept = false;
  Bytes Signature;
};

// A quorum certificate: any field values, any number of votes in any order.
struct QuorumCert {
  std::uint16_t Version = 0;
  QCType Type{};
  Finality Tier{};
  VotePosition Position;
  std::uint32_t Threshold = 0;  // the quorum threshold (alpha): accept votes required
  std::vector<SignedVote> Votes;
};

// Judges votes: true only when `sig` is a valid signature by `voter` over `msg`. Every kind of
// failure (unknown voter, malformed signature, wrong signature) is false. A verifier that can
// judge many votes over one message at once, faster than one by one, overrides FirstInvalidVote.
class QOR_EXPORT VoteVerifier {
 public:
  virtual ~VoteVerifier() = default;

  [[nodiscard]] virtual bool VerifyVote(ids::NodeID voter, ByteView msg, ByteView sig,
                                        std::uint64_t epoch_height) const = 0;

  // The index of the first vote whose signature VerifyVote(vote.NodeID, msg, vote.Signature,
  // epoch_height) would refuse, or votes.size() when it would accept them all. Accept flags are
  // not read. By default VerifyVote is asked vote by vote, in order, up to the first refusal; an
  // override gives the same answers.
  [[nodiscard]] virtual std::size_t FirstInvalidVote(std::span<const SignedVote> votes,
                                                     ByteView msg,
                                                     std::uint64_t epoch_height) const;
};

QOR_EXPORT extern const errors::Sentinel ErrQCNil;
QOR_EXPORT extern const errors::Sentinel ErrQCVersion;
QOR_EXPORT extern const errors::Sentinel ErrQCType;
QOR_EXPORT extern const errors::Sentinel ErrQCNoVotes;
QOR_EXPORT extern const errors::Sentinel ErrQCThresholdZero;
QOR_EXPORT extern const errors::Sentinel ErrQCNotStrictlyIncreasing;
QOR_EXPORT extern const errors::Sentinel ErrQCBelowThreshold;
QOR_EXPORT extern const errors::Sentinel ErrQCVoteNotAccept;
QOR_EXPORT extern const errors::Sentinel ErrQCSigInvalid;
QOR_EXPORT extern const errors::Sentinel ErrQCVerifierNil;
QOR_EXPORT extern const errors::Sentinel ErrQCUnknownTier;

// Ok when every vote of `qc` is an accept vote by a distinct voter, signed over the accept message
// of its position as `verifier` judges, and the votes number at least the certificate's own
// Threshold, at a tier of Vesk or Orrin; otherwise the first refusal, in this order:
//   ErrQCNil (no certificate), ErrQCVerifierNil (no verifier, checked before any field),
//   ErrQCVersion "%w: got %d want %d", ErrQCType "%w: got %d want %d", ErrQCUnknownTier
//   "%w: tier=%s", ErrQCThresholdZero, ErrQCNoVotes; then for each vote i in order:
//   ErrQCNotStrictlyIncreasing "%w: vote %d" (node IDs must strictly increase),
//   ErrQCVoteNotAccept "%w: vote %d voter %s", ErrQCSigInvalid "%w: vote %d voter %s";
//   finally ErrQCBelowThreshold "%w: have %d need %d".
// The accept message is built once and every vote is checked against it, with `epoch_height`
// unchanged. The order and accept checks of all votes run first, to the first vote k they refuse
// (if any); then the verifier's FirstInvalidVote judges the signatures of votes 0 to k - 1 in one
// call, and a bad one among them is reported, else the refusal at k. The verdict and its text are
// those of the vote-by-vote order; with the default FirstInvalidVote, VerifyVote is asked at most
// once per vote, in vote order, never after the first refusal.
//
// What Verify proves: the voters signed the 226-byte message, which binds ChainID, Height, Round,
// the canonical IDs (or BlockID and ParentID when they are empty) and the three roots. What it
// does not prove: Tier, Threshold, Version and Type are not signed by anyone, so whoever relays a
// certificate may change them; nor are BlockID and ParentID when the canonical IDs are set. The
// threshold Verify checks is the one the certificate declares about itself: a certificate that
// declares threshold 1 and carries one valid vote passes. A node must judge a certificate against
// its own quorum and tier with VerifyForPolicy, and must not trust the unsigned IDs.
[[nodiscard]] QOR_EXPORT errors::Status Verify(const QuorumCert* qc, const VoteVerifier* verifier,
                                               std::uint64_t epoch_height);

QOR_EXPORT extern const errors::Sentinel ErrQCPolicyThresholdZero;
QOR_EXPORT extern const errors::Sentinel ErrQCBelowRequiredThreshold;
QOR_EXPORT extern const errors::Sentinel ErrQCTierNotAccepted;

// Verify, then the caller's policy: Verify's refusal, if any, comes first, with its text
// unchanged. Then a required threshold of 0 is refused as the caller's error
// (ErrQCPolicyThresholdZero): a quorum of nobody proves nothing. Then a tier other than
// `accepted_tier` is refused with ErrQCTierNotAccepted "%w: tier=%s want %s" (an accepted tier
// other than Vesk or Orrin refuses every certificate), and fewer verified distinct accept votes
// than `required_threshold` with ErrQCBelowRequiredThreshold "%w: have %d need %d", whatever
// threshold the certificate declares.
[[nodiscard]] QOR_EXPORT errors::Status VerifyForPolicy(const QuorumCert* qc,
                                                        const VoteVerifier* verifier,
                                                        std::uint64_t epoch_height,
                                                        std::uint32_t required_threshold,
                                                        Finality accepted_tier);

}  // namespace qor::chain
