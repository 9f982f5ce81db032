// Signed-certificate fixtures: deterministic voters, certificates they really signed, and the
// public-key registry that verifies their votes. Every call derives its keys and signatures
// afresh from the voter index; nothing is cached.
#pragma once

#include <cstdint>
#include <map>
#include <utility>

#include "qor/common/bytes.h"
#include "qor/consensus/engine/chain/cert.h"
#include "qor/crypto/bls/bls.h"
#include "qor/ids/id.h"

namespace pellar {

// The position every fixture certificate votes on: the full position of vote_message.json.
qor::chain::VotePosition certPosition();

// Voter i's node ID: i + 1 as a 64-bit big-endian number in bytes 0 to 7, zeros after, so node
// IDs increase with the index and none is empty.
qor::ids::NodeID node(std::int64_t i);

// Voter i's BLS secret key, derived from a 32-byte seed by key generation. Stops the process if
// derivation fails.
qor::bls::SecretKey certKey(std::int64_t i);

// A certificate (version 3, type QCFinality) on certPosition() holding one accept vote by each of
// voters 0 to n - 1, in index order, each a 96-byte signature of the accept message.
qor::chain::QuorumCert signedCert(std::int64_t n, std::uint32_t threshold,
                                  qor::chain::Finality tier);

// The public keys of a committee, looked up by node ID. VerifyVote ignores the epoch height and
// answers false for an unknown voter, bytes that do not decode to a signature, or a signature
// that does not verify.
class registry final : public qor::chain::VoteVerifier {
 public:
  explicit registry(std::map<qor::ids::NodeID, qor::bls::PublicKey> keys)
      : keys_(std::move(keys)) {}

  bool VerifyVote(qor::ids::NodeID voter, qor::ByteView msg, qor::ByteView sig,
                  std::uint64_t epochHeight) const override;

 private:
  std::map<qor::ids::NodeID, qor::bls::PublicKey> keys_;
};

// The registry of voters 0 to n - 1.
registry registryFor(std::int64_t n);

// MarshalBinary of `c`; stops the process if encoding fails.
qor::Bytes marshal(const qor::chain::QuorumCert& c);

}  // namespace pellar
