#include "qor/consensus/engine/chain/key_table.h"

namespace qor::chain {

errors::Result<KeyTable> KeyTable::FromCompressed(
    std::span<const std::pair<ids::NodeID, Bytes>> keys) {
  std::vector<std::pair<ids::NodeID, bls::PublicKey>> decoded;
  decoded.reserve(keys.size());
  for (const auto& [node, bytes] : keys) {
    auto key = bls::PublicKeyFromCompressedBytes(bytes);
    if (!key) {
      return std::unexpected(
          errors::Errorf("chain: public key of node %s: %w", node.String(), key.error()));
    }
    decoded.emplace_back(node, *std::move(key));
  }
  return FromKeys(std::move(decoded));
}

errors::Result<KeyTable> KeyTable::FromKeys(
    std::vector<std::pair<ids::NodeID, bls::PublicKey>> keys) {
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
  return KeyTable(std::move(table));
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
  // The votes up to the first that no key or no decoding can save; that one, if any, is the
  // answer when all before it verify.
  std::vector<bls::KeyedSignature> batch;
  batch.reserve(votes.size());
  for (const SignedVote& vote : votes) {
    const auto it = keys_.find(vote.NodeID);
    if (it == keys_.end()) break;
    auto sig = bls::SignatureFromBytes(vote.Signature);
    if (!sig) break;
    batch.push_back({it->second, *std::move(sig)});
  }
  if (batch.empty()) return 0;
  return bls::FirstInvalidSignature(batch, bls::HashMessage(msg));
}

}  // namespace qor::chain
