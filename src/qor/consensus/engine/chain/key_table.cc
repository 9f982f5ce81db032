#include "qor/consensus/engine/chain/key_table.h"

#include <algorithm>
#include <thread>

namespace qor::chain {

constexpr errors::Sentinel ErrKeyTableDuplicateNode{"chain: key table lists a node twice"};
constexpr errors::Sentinel ErrKeyTableAbsentKey{"chain: key table entry has no public key"};

unsigned KeyTable::DefaultMaxThreads() {
  return std::clamp(std::thread::hardware_concurrency(), 1U, 4U);
}

// Both constructors check the entries in their order, each entry's key before its node, and
// refuse the first entry at fault.

errors::Result<KeyTable> KeyTable::FromCompressed(
    std::span<const std::pair<ids::NodeID, Bytes>> keys, unsigned maxThreads) {
  std::map<ids::NodeID, bls::PublicKey> table;
  for (const auto& [node, bytes] : keys) {
    auto key = bls::PublicKeyFromCompressedBytes(bytes);
    if (!key) {
      return std::unexpected(
          errors::Errorf("chain: public key of node %s: %w", node.String(), key.error()));
    }
    if (!table.emplace(node, *std::move(key)).second) {
      return std::unexpected(
          errors::Errorf("%w: node %s", ErrKeyTableDuplicateNode, node.String()));
    }
  }
  return KeyTable(std::move(table), maxThreads);
}

errors::Result<KeyTable> KeyTable::FromKeys(
    std::vector<std::pair<ids::NodeID, bls::PublicKey>> keys, unsigned maxThreads) {
  std::map<ids::NodeID, bls::PublicKey> table;
  for (auto& [node, key] : keys) {
    if (!key) {
      return std::unexpected(errors::Errorf("%w: node %s", ErrKeyTableAbsentKey, node.String()));
    }
    if (!table.emplace(node, std::move(key)).second) {
      return std::unexpected(
          errors::Errorf("%w: node %s", ErrKeyTableDuplicateNode, node.String()));
    }
  }
  return KeyTable(std::move(table), maxThreads);
}

bool KeyTable::VerifyVote(ids::NodeID voter, ByteView msg, ByteView sig,
                          std::uint64_t /*epochHeight*/) const {
  const auto it = keys_.find(voter);
  if (it == keys_.end()) return false;
  const auto decoded = bls::SignatureFromBytes(sig);
  return decoded && bls::Verify(it->second, *decoded, msg);
}

std::size_t KeyTable::FirstInvalidVote(std::span<const SignedVote> votes, ByteView msg,
                                       std::uint64_t /*epochHeight*/) const {
  // The votes up to the first unknown voter, whose signature VerifyVote refuses.
  std::vector<bls::KeyedSignatureBytes> batch;
  batch.reserve(votes.size());
  for (const SignedVote& vote : votes) {
    const auto it = keys_.find(vote.NodeID);
    if (it == keys_.end()) break;
    batch.push_back({it->second, vote.Signature});
  }
  return bls::FirstInvalidSignature(batch, msg, maxThreads_);
}

bool KeyTableOnWorkers::VerifyVote(ids::NodeID voter, ByteView msg, ByteView sig,
                                   std::uint64_t epochHeight) const {
  return table_.VerifyVote(voter, msg, sig, epochHeight);
}

std::size_t KeyTableOnWorkers::FirstInvalidVote(std::span<const SignedVote> votes, ByteView msg,
                                                std::uint64_t /*epochHeight*/) const {
  std::vector<bls::KeyedSignatureBytes> batch;
  batch.reserve(votes.size());
  for (const SignedVote& vote : votes) {
    const auto it = table_.keys_.find(vote.NodeID);
    if (it == table_.keys_.end()) break;
    batch.push_back({it->second, vote.Signature});
  }
  return bls::FirstInvalidSignature(batch, msg, workers_ ? workers_->Threads() : 1);
}

std::vector<errors::Status> VerifyManyForPolicy(std::span<const QuorumCert* const> certs,
                                                const KeyTable& table, std::uint64_t epochHeight,
                                                std::uint32_t requiredThreshold,
                                                Finality acceptedTier, bls::Workers* workers) {
  const KeyTableOnWorkers verifier(table, workers);
  std::vector<errors::Status> out;
  out.reserve(certs.size());
  for (const QuorumCert* qc : certs) {
    out.push_back(VerifyForPolicy(qc, &verifier, epochHeight, requiredThreshold, acceptedTier));
  }
  return out;
}

}  // namespace qor::chain
