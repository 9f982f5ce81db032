// A committee's public keys by node ID: the ready-made verifier of votes for a node that knows
// its validators' BLS keys. It judges votes one at a time (VerifyVote) and many at once
// (FirstInvalidVote, one batch check), always with the same answers.
//
// Keys are decoded and checked once, when the table is built, and kept as points; a vote costs no
// key work. The table is immutable once built and may be shared between threads. It holds one
// committee, so the epoch height of a call is not read.
//
// The table itself works on the calling thread. Threads are the caller's to give: a
// KeyTableOnWorkers runs the table's batch checks on a bls::Workers, and VerifyManyForPolicy
// judges many certificates at once on one.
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
#include "qor/crypto/bls/workers.h"
#include "qor/errors/error.h"
#include "qor/ids/id.h"

namespace qor::chain {

QOR_EXPORT extern const errors::Sentinel ErrKeyTableDuplicateNode;
QOR_EXPORT extern const errors::Sentinel ErrKeyTableAbsentKey;

class QOR_EXPORT KeyTable final : public VoteVerifier {
 public:
  // Both constructors check the entries in their order, each entry's key before its node, and
  // refuse the first entry at fault: a table whose second entry repeats the first's node and
  // whose third has a bad key is refused for the repeated node.
  //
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
  [[nodiscard]] bool VerifyVote(ids::NodeID voter, ByteView msg, ByteView sig,
                                std::uint64_t epoch_height) const override;

  // The answer of VerifyVote for each vote, found with one batch check (bls's
  // FirstInvalidSignature over encoded signatures) of the votes before the first unknown voter,
  // on the calling thread.
  [[nodiscard]] std::size_t FirstInvalidVote(std::span<const SignedVote> votes, ByteView msg,
                                             std::uint64_t epoch_height) const override;

 private:
  friend class KeyTableOnWorkers;
  friend std::vector<errors::Status> VerifyManyForPolicy(std::span<const QuorumCert* const>,
                                                         const KeyTable&, std::uint64_t,
                                                         std::uint32_t, Finality, bls::Workers*);
  explicit KeyTable(std::map<ids::NodeID, bls::PublicKey> keys) : keys_(std::move(keys)) {}

  // The batch check of `votes`: each vote's key and signature, up to the first unknown voter.
  void AppendBatch(std::span<const SignedVote> votes,
                   std::vector<bls::KeyedSignatureBytes>& batch) const;

  std::map<ids::NodeID, bls::PublicKey> keys_;
};

// A key table whose batch checks run on the caller's workers (null: on the calling thread
// alone), with the table's answers. It refers to both, which must outlive it.
class QOR_EXPORT KeyTableOnWorkers final : public VoteVerifier {
 public:
  KeyTableOnWorkers(const KeyTable& table, bls::Workers* workers)
      : table_(table), workers_(workers) {}

  [[nodiscard]] bool VerifyVote(ids::NodeID voter, ByteView msg, ByteView sig,
                                std::uint64_t epoch_height) const override;
  [[nodiscard]] std::size_t FirstInvalidVote(std::span<const SignedVote> votes, ByteView msg,
                                             std::uint64_t epoch_height) const override;

 private:
  const KeyTable& table_;
  bls::Workers* workers_;
};

// For each certificate of `certs`, in order, what VerifyForPolicy(certs[i], &table, epoch_height,
// required_threshold, accepted_tier) answers for it alone: the same verdict and text. Each
// certificate's checks that need no signature work run first, as VerifyForPolicy's own; then the
// signatures of every certificate that gets that far are checked together, in one equation for
// many certificates (bls::FirstInvalidSignatures), on the threads of `workers` (null: the calling
// thread alone); a certificate with a bad signature is judged again with the answer found for it.
[[nodiscard]] QOR_EXPORT std::vector<errors::Status> VerifyManyForPolicy(
    std::span<const QuorumCert* const> certs, const KeyTable& table, std::uint64_t epoch_height,
    std::uint32_t required_threshold, Finality accepted_tier, bls::Workers* workers);

}  // namespace qor::chain
