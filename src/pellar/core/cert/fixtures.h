// Signed-certificate fixtures: deterministic voters, certificates they really signed, and the
// public-key registry that verifies their votes.
//
// Keys, public keys, message hashes and signatures follow from the voter index and the message
// alone. Within a FixtureRun each is made once and then reused, so that a corpus run does no BLS
// work twice; outside one, every call makes its own afresh. Either way the bytes are the same.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "qor/common/bytes.h"
#include "qor/consensus/engine/chain/cert.h"
#include "qor/consensus/engine/chain/key_table.h"
#include "qor/crypto/bls/bls.h"
#include "qor/ids/id.h"

namespace pellar {

// The keys, hashes and signatures made so far, by voter index and message.
class FixtureCache {
 public:
  const qor::bls::SecretKey& Key(std::int64_t i);
  const qor::bls::PublicKey& PublicKey(std::int64_t i);
  const qor::bls::MessageHash& Hash(const qor::Bytes& msg);
  const qor::Bytes& Signature(std::int64_t i, const qor::Bytes& msg);

 private:
  std::map<std::int64_t, qor::bls::SecretKey> keys_;
  std::map<std::int64_t, qor::bls::PublicKey> public_keys_;
  // Messages are keyed by their bytes as text: g++ 12 at -O3 misreads the comparison of byte
  // vectors as an overlong memcmp (-Wstringop-overread).
  std::map<std::string, qor::bls::MessageHash> hashes_;
  std::map<std::pair<std::int64_t, std::string>, qor::Bytes> signatures_;
};

// One corpus run: while it lives, the fixtures of this thread share its cache; when it ends, the
// cache goes with it. Runs nest, the innermost serving.
class FixtureRun {
 public:
  FixtureRun();
  ~FixtureRun();
  FixtureRun(const FixtureRun&) = delete;
  FixtureRun& operator=(const FixtureRun&) = delete;

 private:
  FixtureCache cache_;
  FixtureCache* outer_;
};

// The position every fixture certificate votes on: the full position of vote_message.json.
qor::chain::VotePosition certPosition();

// Voter i's node ID: i + 1 as a 64-bit big-endian number in bytes 0 to 7, zeros after, so node
// IDs increase with the index and none is empty.
qor::ids::NodeID node(std::int64_t i);

// Voter i's BLS secret key, derived from a 32-byte seed by key generation. Stops the process if
// derivation fails.
qor::bls::SecretKey certKey(std::int64_t i);

// The public key of certKey(i).
qor::bls::PublicKey CertPublicKey(std::int64_t i);

// The 96-byte signature of `msg` by certKey(i).
qor::Bytes VoteSignature(std::int64_t i, const qor::Bytes& msg);

// A certificate (version 3, type QCFinality) on certPosition() holding one accept vote by each of
// voters 0 to n - 1, in index order, each a 96-byte signature of the accept message.
qor::chain::QuorumCert signedCert(std::int64_t n, std::uint32_t threshold,
                                  qor::chain::Finality tier);

// The public keys of a committee, looked up by node ID; it ignores the epoch height and answers
// false for an unknown voter, bytes that do not decode to a signature, or a signature that does
// not verify, one vote at a time or in a batch.
using registry = qor::chain::KeyTable;

// The registry of voters 0 to n - 1.
registry registryFor(std::int64_t n);

// A registry that judges votes only one at a time (VoteVerifier's own FirstInvalidVote asks
// VerifyVote vote by vote): what the registry's batch check is compared with.
class OneByOne final : public qor::chain::VoteVerifier {
 public:
  explicit OneByOne(const registry& r) : r_(r) {}
  [[nodiscard]] bool VerifyVote(qor::ids::NodeID voter, qor::ByteView msg, qor::ByteView sig,
                                std::uint64_t epoch_height) const override {
    return r_.VerifyVote(voter, msg, sig, epoch_height);
  }

 private:
  const registry& r_;
};

// MarshalBinary of `c`; stops the process if encoding fails.
qor::Bytes marshal(const qor::chain::QuorumCert& c);

}  // namespace pellar
