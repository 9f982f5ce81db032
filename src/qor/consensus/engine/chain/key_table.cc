#include "qor/consensus/engine/chain/key_table.h"

#include <algorithm>
#include <system_error>
#include <thread>

namespace qor::chain {

constexpr errors::Sentinel ErrKeyTableDuplicateNode{"chain: key table lists a node twice"};
constexpr errors::Sentinel ErrKeyTableAbsentKey{"chain: key table entry has no public key"};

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

namespace {

// Below this many votes per thread, starting a thread costs more than it saves: decoding one
// signature (decompression and subgroup check) takes about 70 us.
constexpr std::size_t kMinVotesPerThread = 8;
constexpr unsigned kMaxThreads = 4;

// Decodes each vote's signature into the matching entry's Sig, leaving it null when the signature
// does not decode. The votes are split in contiguous parts over up to kMaxThreads threads, the
// calling thread doing the first; each writes only its own entries. Should a thread fail to start,
// the calling thread decodes its part.
void DecodeSignatures(std::span<const SignedVote> votes, std::span<bls::KeyedSignature> out) {
  const auto decode = [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      if (auto sig = bls::SignatureFromBytes(votes[i].Signature)) out[i].Sig = *std::move(sig);
    }
  };
  const std::size_t n = votes.size();
  const std::size_t parts = std::max<std::size_t>(
      1, std::min<std::size_t>({std::max(std::thread::hardware_concurrency(), 1U), kMaxThreads,
                                n / kMinVotesPerThread}));
  std::vector<std::jthread> workers;  // joined when it goes out of scope
  workers.reserve(parts - 1);
  std::size_t part = 1;
  try {
    for (; part < parts; ++part) {
      workers.emplace_back(decode, part * n / parts, (part + 1) * n / parts);
    }
  } catch (const std::system_error&) {
    decode(part * n / parts, n);
  }
  decode(0, n / parts);
}

}  // namespace

std::size_t KeyTable::FirstInvalidVote(std::span<const SignedVote> votes, ByteView msg,
                                       std::uint64_t /*epochHeight*/) const {
  // The votes up to the first unknown voter. A signature that does not decode stays null, which
  // ends the batch check at that entry: the answer when all before it verify.
  std::vector<bls::KeyedSignature> batch;
  batch.reserve(votes.size());
  for (const SignedVote& vote : votes) {
    const auto it = keys_.find(vote.NodeID);
    if (it == keys_.end()) break;
    batch.push_back({it->second, {}});
  }
  if (batch.empty()) return 0;
  DecodeSignatures(votes.first(batch.size()), batch);
  return bls::FirstInvalidSignature(batch, bls::HashMessage(msg));
}

}  // namespace qor::chain
