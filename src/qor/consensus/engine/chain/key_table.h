// A committee's public keys by node ID: the ready-made verifier of votes for a node that knows
// its validators' BLS keys. It judges votes one at a time (VerifyVote) and many at once
// (FirstInvalidVote, one batch check), always with the same answers.
//
// Keys are decoded and checked once, when the table is built, and kept as points; a vote costs no
// key work. The table is immutable once built and may be shared between threads. It holds one
// committee, so the epoch height of a call is not read.
//
// How many threads one batch may use is the caller's choice, made when the table is built: at
// most `maxThreads`, the calling thread among them; 1 (or 0) never starts a thread. By default
// the machine's cores, at most 4.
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
  // The machine's cores (std::thread::hardware_concurrency), 1 when unknown, at most 4.
  static unsigned DefaultMaxThreads();

  // Both constructors check the entries in their order, each entry's key before its node, and
  // refuse the first entry at fault: a table whose second entry repeats the first's node and
  // whose third has a bad key is refused for the repeated node.
  //
  // From 48-byte compressed public keys. Refuses a key that PublicKeyFromCompressedBytes refuses,
  // as "chain: public key of node %s: %w" wrapping its refusal, and a node listed twice with
  // ErrKeyTableDuplicateNode "%w: node %s".
  [[nodiscard]] static errors::Result<KeyTable> FromCompressed(
      std::span<const std::pair<ids::NodeID, Bytes>> keys,
      unsigned maxThreads = DefaultMaxThreads());

  // From keys already held as handles. Refuses an absent key with ErrKeyTableAbsentKey
  // "%w: node %s" and a node listed twice with ErrKeyTableDuplicateNode "%w: node %s".
  [[nodiscard]] static errors::Result<KeyTable> FromKeys(
      std::vector<std::pair<ids::NodeID, bls::PublicKey>> keys,
      unsigned maxThreads = DefaultMaxThreads());

  // True when `voter` is in the table and `sig` decodes (SignatureFromBytes) to a signature of
  // `msg` under its key.
  [[nodiscard]] bool VerifyVote(ids::NodeID voter, ByteView msg, ByteView sig,
                                std::uint64_t epochHeight) const override;

  // The answer of VerifyVote for each vote, found with one batch check (bls's
  // FirstInvalidSignature over encoded signatures) of the votes before the first unknown voter,
  // on up to the table's maxThreads threads. The call returns only with its result, every thread
  // it started joined; a thread that cannot start leaves its work to the calling thread.
  [[nodiscard]] std::size_t FirstInvalidVote(std::span<const SignedVote> votes, ByteView msg,
                                             std::uint64_t epochHeight) const override;

 private:
  friend class KeyTableOnWorkers;
  KeyTable(std::map<ids::NodeID, bls::PublicKey> keys, unsigned maxThreads)
      : keys_(std::move(keys)), maxThreads_(maxThreads) {}

  std::map<ids::NodeID, bls::PublicKey> keys_;
  unsigned maxThreads_;
};

// A key table whose batch checks run on the caller's workers (null: on the calling thread
// alone), with the table's answers. It refers to both, which must outlive it.
class QOR_EXPORT KeyTableOnWorkers final : public VoteVerifier {
 public:
  KeyTableOnWorkers(const KeyTable& table, bls::Workers* workers)
      : table_(table), workers_(workers) {}

  [[nodiscard]] bool VerifyVote(ids::NodeID voter, ByteView msg, ByteView sig,
                                std::uint64_t epochHeight) const override;
  [[nodiscard]] std::size_t FirstInvalidVote(std::span<const SignedVote> votes, ByteView msg,
                                             std::uint64_t epochHeight) const override;

 private:
  const KeyTable& table_;
  bls::Workers* workers_;
};

// For each certificate of `certs`, in order, what VerifyForPolicy(certs[i], &table, epochHeight,
// requiredThreshold, acceptedTier) answers for it alone: the same verdict and text. The work is
// shared out over the threads of `workers` (null: the calling thread alone).
[[nodiscard]] QOR_EXPORT std::vector<errors::Status> VerifyManyForPolicy(
    std::span<const QuorumCert* const> certs, const KeyTable& table, std::uint64_t epochHeight,
    std::uint32_t requiredThreshold, Finality acceptedTier, bls::Workers* workers);

}  // namespace qor::chain
