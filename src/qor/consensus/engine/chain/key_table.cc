#include "qor/consensus/engine/chain/key_table.h"

#include <optional>

namespace qor::chain {

constexpr errors::Sentinel ErrKeyTableDuplicateNode{"chain: key table lists a node twice"};
constexpr errors::Sentinel ErrKeyTableAbsentKey{"chain: key table entry has no public key"};

// Both constructors check the entries in their order, each entry's key before its node, and
// refuse the first entry at fault.

errors::Result<KeyTable> KeyTable::FromCompressed(
    std::span<const std::pair<ids::NodeID, Bytes>> keys) {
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
  return KeyTable(std::move(table));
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
                          std::uint64_t /*epoch_height*/) const {
  const auto it = keys_.find(voter);
  if (it == keys_.end()) return false;
  const auto decoded = bls::SignatureFromBytes(sig);
  return decoded && bls::Verify(it->second, *decoded, msg);
}

void KeyTable::AppendBatch(std::span<const SignedVote> votes,
                           std::vector<bls::KeyedSignatureBytes>& batch) const {
  for (const SignedVote& vote : votes) {
    const auto it = keys_.find(vote.NodeID);
    if (it == keys_.end()) return;  // VerifyVote refuses an unknown voter
    batch.push_back({it->second, vote.Signature});
  }
}

std::size_t KeyTable::FirstInvalidVote(std::span<const SignedVote> votes, ByteView msg,
                                       std::uint64_t /*epoch_height*/) const {
  std::vector<bls::KeyedSignatureBytes> batch;
  batch.reserve(votes.size());
  AppendBatch(votes, batch);
  return bls::FirstInvalidSignature(batch, msg, nullptr);
}

bool KeyTableOnWorkers::VerifyVote(ids::NodeID voter, ByteView msg, ByteView sig,
                                   std::uint64_t epoch_height) const {
  return table_.VerifyVote(voter, msg, sig, epoch_height);
}

std::size_t KeyTableOnWorkers::FirstInvalidVote(std::span<const SignedVote> votes, ByteView msg,
                                                std::uint64_t /*epoch_height*/) const {
  std::vector<bls::KeyedSignatureBytes> batch;
  batch.reserve(votes.size());
  table_.AppendBatch(votes, batch);
  return bls::FirstInvalidSignature(batch, msg, workers_);
}

namespace {

// What Verify asks of its verifier's FirstInvalidVote for one certificate: at most once, for the
// votes whose order and accept flag passed, over the certificate's accept message.
struct SignatureCheck {
  std::span<const SignedVote> votes;
  Bytes msg;
};

// The table's verifier, but FirstInvalidVote records what it is asked into `asked` and answers
// that every signature holds.
class Recording final : public VoteVerifier {
 public:
  Recording(const KeyTable& table, std::optional<SignatureCheck>& asked)
      : table_(table), asked_(asked) {}

  [[nodiscard]] bool VerifyVote(ids::NodeID voter, ByteView msg, ByteView sig,
                                std::uint64_t epoch_height) const override {
    return table_.VerifyVote(voter, msg, sig, epoch_height);
  }
  [[nodiscard]] std::size_t FirstInvalidVote(std::span<const SignedVote> votes, ByteView msg,
                                             std::uint64_t /*epoch_height*/) const override {
    asked_ = SignatureCheck{votes, Bytes(msg.begin(), msg.end())};
    return votes.size();
  }

 private:
  const KeyTable& table_;
  std::optional<SignatureCheck>& asked_;
};

// The table's verifier, but FirstInvalidVote answers what was found for it.
class Answered final : public VoteVerifier {
 public:
  Answered(const KeyTable& table, std::size_t first_invalid)
      : table_(table), first_invalid_(first_invalid) {}

  [[nodiscard]] bool VerifyVote(ids::NodeID voter, ByteView msg, ByteView sig,
                                std::uint64_t epoch_height) const override {
    return table_.VerifyVote(voter, msg, sig, epoch_height);
  }
  [[nodiscard]] std::size_t FirstInvalidVote(std::span<const SignedVote> /*votes*/,
                                             ByteView /*msg*/,
                                             std::uint64_t /*epoch_height*/) const override {
    return first_invalid_;
  }

 private:
  const KeyTable& table_;
  std::size_t first_invalid_;
};

}  // namespace

std::vector<errors::Status> VerifyManyForPolicy(std::span<const QuorumCert* const> certs,
                                                const KeyTable& table, std::uint64_t epoch_height,
                                                std::uint32_t required_threshold,
                                                Finality accepted_tier, bls::Workers* workers) {
  // Each certificate judged as though its signatures held, which is its verdict when they do;
  // meanwhile the signature check it needs is recorded.
  std::vector<errors::Status> verdicts;
  verdicts.reserve(certs.size());
  std::vector<std::size_t> asking;  // the certificates that need a signature check
  std::vector<SignatureCheck> checks;
  for (std::size_t i = 0; i < certs.size(); ++i) {
    std::optional<SignatureCheck> asked;
    const Recording recording(table, asked);
    verdicts.push_back(
        VerifyForPolicy(certs[i], &recording, epoch_height, required_threshold, accepted_tier));
    if (asked) {
      asking.push_back(i);
      checks.push_back(*std::move(asked));
    }
  }
  // All the signature checks at once.
  std::vector<bls::KeyedSignatureBytes> entries;
  std::vector<std::size_t> starts;
  for (const SignatureCheck& check : checks) {
    starts.push_back(entries.size());
    table.AppendBatch(check.votes, entries);
  }
  starts.push_back(entries.size());
  std::vector<bls::MessageBatch> batches;
  batches.reserve(checks.size());
  for (std::size_t c = 0; c < checks.size(); ++c) {
    batches.push_back(
        {checks[c].msg, std::span(entries).subspan(starts[c], starts[c + 1] - starts[c])});
  }
  const std::vector<std::size_t> found = bls::FirstInvalidSignatures(batches, workers);
  // A certificate with a vote whose signature fails is judged again, told which.
  for (std::size_t c = 0; c < checks.size(); ++c) {
    if (found[c] == checks[c].votes.size()) continue;
    const Answered answered(table, found[c]);
    verdicts[asking[c]] = VerifyForPolicy(certs[asking[c]], &answered, epoch_height,
                                          required_threshold, accepted_tier);
  }
  return verdicts;
}

}  // namespace qor::chain
