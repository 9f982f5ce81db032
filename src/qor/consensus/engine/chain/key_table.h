// A committee's public keys by node ID: the ready-made verifier of votes for a node that knows
// its validators' BLS keys. It judges votes one at a time (VerifyVote) and many at once
// (FirstInvalidVote, one batch check), always with the same answers.
//
// Keys are decoded and checked once, when the table is built, and kept as points; a vote costs no
// key work. The table is immutable once built and may be shared between threads. It holds one
// committee, so the epoch height of a call is not read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "qor/common/bytes.h"
#include "qor/common/export.h"
#include "qor/consensus/engine/chain/cert.h"
#include "qor/crypto/bls/bls.h"
#include "qor/errors/error.h"
#include "qor/ids/id.h"

namespace qor::chain {

QOR_EXPORT extern const errors::Sentinel ErrKeyTableDuplicateNode;
QOR_EXPORT extern const errors::Sentinel ErrKeyTableAbsentKey;

class QOR_EXPORT KeyTable final : public BatchVoteVerifier {
 public:
  // From 48-byte compressed public keys. Refuses a key that PublicKeyFromCompressedBytes refuses,
  // as "chain: public key of node %s: %w" wrapping its refusal, and a node listed twice with
  // ErrKeyTableDuplicateNode "%w: node %s".
  [[nodiscard]] static errors::Result<KeyTable> FromCompressed(
      std::span<const std::pair<ids::NodeID, Bytes>> keys);

  // From keys already held as handles. Refuses an absent key with ErrKeyTableAbsentKey
  // "%w: node %s" and a node listed twice with ErrKeyTableDuplicateNode "%w: node %s".
  [[nodiscard]] static errors::Result<KeyTable> FromKeys(
      std::vector<std::pair<ids::NodeID, bls::PublicKey>> keys);

  // True when `voter` is in the table and `sig` decodes (SignatureFromBytes) to a signature of
  // `msg` under its key.
  bool VerifyVote(ids::NodeID voter, ByteView msg, ByteView sig,
                  std::uint64_t epochHeight) const override;

  // The answer of VerifyVote for each vote, found with one batch check (bls's
  // FirstInvalidSignature) over the votes before the first unknown voter or undecodable signature.
  // A long run of votes has its signatures decoded on several threads; the call returns only
  // with its result, every thread it started joined.
  std::size_t FirstInvalidVote(std::span<const SignedVote> votes, ByteView msg,
                               std::uint64_t epochHeight) const override;

 private:
  explicit KeyTable(std::map<ids::NodeID, bls::PublicKey> keys) : keys_(std::move(keys)) {}

  std::map<ids::NodeID, bls::PublicKey> keys_;
};

}  // namespace qor::chain
