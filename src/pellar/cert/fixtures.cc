/*
 * Derives voters, certificates and committees for tests from the voter index alone. node and
 * certKey give voter i its ID and secret key; signedCert signs with those keys and registryFor
 * stores the matching public keys under the same IDs, so a certificate and a registry built apart
 * still fit together. Failures in deriving a key or encoding stop the process, so callers get
 * plain values.
 */
#include "pellar/cert/fixtures.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "qor/consensus/engine/chain/cert_codec.h"
#include "qor/errors/fatal.h"
#include "pellar/vote_messages.h"

namespace pellar {

namespace bls = qor::bls;
namespace chain = qor::chain;

chain::VotePosition certPosition() { return fullPosition(); }

qor::ids::NodeID node(std::int64_t i) {
  qor::ids::NodeID id;
  // The + 1 keeps voter 0 from getting the all-zero ID; voter 255 gets 256, bytes 6 and 7 being 01
  // 00.
  qor::PutBigEndian(id.bytes.data(), static_cast<std::uint64_t>(i) + 1);
  return id;
}

bls::SecretKey certKey(std::int64_t i) {
  // The seed is the 24 ASCII bytes "pellar-cert-voter-seed-1" followed by the index as a 64-bit
  // two's-complement big-endian number: fixed, 32 bytes, and injective in the index.
  constexpr std::string_view kSeedTag = "pellar-cert-voter-seed-1";
  static_assert(kSeedTag.size() == 24);
  std::array<std::uint8_t, 32> ikm{};
  // std::copy returns the position after the tag, so the index fills bytes 24 to 31.
  qor::PutBigEndian(std::copy(kSeedTag.begin(), kSeedTag.end(), ikm.begin()),
                    static_cast<std::uint64_t>(i));
  auto key = bls::SecretKeyFromSeed(ikm);
  if (!key) qor::errors::Fatal(key.error().Text());
  return *key;
}

chain::QuorumCert signedCert(std::int64_t n, std::uint32_t threshold, chain::Finality tier) {
  chain::QuorumCert c{
      .Version = chain::QuorumCertVersion,
      .Type = chain::QCFinality,
      .Tier = tier,
      .Position = certPosition(),
      .Threshold = threshold,
  };
  // The message depends on the position alone, so one copy serves all voters.
  const qor::Bytes msg = chain::CanonicalVoteMessage(c.Position);
  for (std::int64_t i = 0; i < n; ++i) {
    c.Votes.push_back(chain::SignedVote{
        .NodeID = node(i),
        .Accept = true,
        .Signature = bls::SignatureToBytes(bls::Sign(certKey(i), msg)),
    });
  }
  return c;
}

bool registry::VerifyVote(qor::ids::NodeID voter, qor::ByteView msg, qor::ByteView sig,
                          std::uint64_t /*epochHeight*/) const {
  // The key comes from the registry, not from the vote, so a voter outside the committee fails
  // before its signature is decoded.
  const auto it = keys_.find(voter);
  if (it == keys_.end()) return false;
  const auto decoded = bls::SignatureFromBytes(sig);
  return decoded && bls::Verify(it->second, *decoded, msg);
}

registry registryFor(std::int64_t n) {
  std::map<qor::ids::NodeID, bls::PublicKey> keys;
  for (std::int64_t i = 0; i < n; ++i) keys.emplace(node(i), bls::PublicFromSecretKey(certKey(i)));
  return registry(std::move(keys));
}

qor::Bytes marshal(const chain::QuorumCert& c) {
  auto wire = chain::MarshalBinary(&c);
  if (!wire) qor::errors::Fatal(wire.error().Text());
  return *std::move(wire);
}

}  // namespace pellar
