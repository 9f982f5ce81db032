/*
 * Makes the keys, signatures, certificates and registries of voters known only by an index. The
 * functions that need key material go through WithCache, which hands them the thread's current
 * cache or a throwaway one. Inside the cache a signature asks for its key and message hash, and a
 * public key for its secret key, so one request fills the maps beneath it. Runs are chained
 * through outer_ and must end in reverse order on the thread that began them.
 */
#include "pellar/core/cert/fixtures.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "pellar/core/vote_messages.h"
#include "pellar/fatal.h"
#include "qor/consensus/engine/chain/cert_codec.h"

namespace pellar {

namespace bls = qor::bls;
namespace chain = qor::chain;

namespace {

// The cache of the innermost live run of this thread, or null.
thread_local FixtureCache* current_cache = nullptr;

bls::SecretKey DeriveKey(std::int64_t i) {
  // The seed is the 24 ASCII bytes "pellar-cert-voter-seed-1" followed by the index as a 64-bit
  // two's-complement big-endian number: fixed, 32 bytes, and injective in the index.
  constexpr std::string_view kSeedTag = "pellar-cert-voter-seed-1";
  static_assert(kSeedTag.size() == 24);
  std::array<std::uint8_t, 32> ikm{};
  // std::copy returns the position after the tag, so the index lands in bytes 24 to 31: index 1
  // gives seven zero bytes and then a 1.
  qor::PutBigEndian(std::copy(kSeedTag.begin(), kSeedTag.end(), ikm.begin()),
                    static_cast<std::uint64_t>(i));
  auto key = bls::SecretKeyFromSeed(ikm);
  if (!key) Fatal(key.error().Text());
  return *key;
}

// Calls `use` with the current run's cache, or with a cache of its own for this one call.
template <class F>
auto WithCache(F&& use) {
  if (current_cache != nullptr) return use(*current_cache);
  // The plain auto return type copies the result out before `once` is destroyed; returning a
  // reference would leave it dangling.
  FixtureCache once;
  return use(once);
}

}  // namespace

const bls::SecretKey& FixtureCache::Key(std::int64_t i) {
  auto it = keys_.find(i);
  if (it == keys_.end()) it = keys_.emplace(i, DeriveKey(i)).first;
  return it->second;
}

const bls::PublicKey& FixtureCache::PublicKey(std::int64_t i) {
  auto it = public_keys_.find(i);
  if (it == public_keys_.end())
    it = public_keys_.emplace(i, bls::PublicFromSecretKey(Key(i))).first;
  return it->second;
}

const bls::MessageHash& FixtureCache::Hash(const qor::Bytes& msg) {
  std::string k(msg.begin(), msg.end());
  auto it = hashes_.find(k);
  // Moving k is harmless because the hash is made from msg. std::map keeps its elements in place,
  // so references returned earlier survive this insertion.
  if (it == hashes_.end()) it = hashes_.emplace(std::move(k), bls::HashMessage(msg)).first;
  return it->second;
}

const qor::Bytes& FixtureCache::Signature(std::int64_t i, const qor::Bytes& msg) {
  std::pair<std::int64_t, std::string> k{i, std::string(msg.begin(), msg.end())};
  auto it = signatures_.find(k);
  if (it == signatures_.end()) {
    it =
        signatures_.emplace(std::move(k), bls::SignatureToBytes(bls::SignHashed(Key(i), Hash(msg))))
            .first;
  }
  return it->second;
}

FixtureRun::FixtureRun() : outer_(current_cache) { current_cache = &cache_; }

// cache_ is destroyed only after this body, when the thread no longer points to it.
FixtureRun::~FixtureRun() { current_cache = outer_; }

chain::VotePosition certPosition() { return FullPosition(); }

qor::ids::NodeID node(std::int64_t i) {
  qor::ids::NodeID id;
  // The addition is unsigned, so the largest index does not overflow; index -1 would wrap to the
  // all-zero ID.
  qor::PutBigEndian(id.bytes.data(), static_cast<std::uint64_t>(i) + 1);
  return id;
}

bls::SecretKey certKey(std::int64_t i) {
  return WithCache([&](FixtureCache& cache) { return cache.Key(i); });
}

bls::PublicKey CertPublicKey(std::int64_t i) {
  return WithCache([&](FixtureCache& cache) { return cache.PublicKey(i); });
}

qor::Bytes VoteSignature(std::int64_t i, const qor::Bytes& msg) {
  return WithCache([&](FixtureCache& cache) { return cache.Signature(i, msg); });
}

chain::QuorumCert signedCert(std::int64_t n, std::uint32_t threshold, chain::Finality tier) {
  chain::QuorumCert c{
      .Version = chain::QuorumCertVersion,
      .Type = chain::QCFinality,
      .Tier = tier,
      .Position = certPosition(),
      .Threshold = threshold,
  };
  // The signed message is made from the position alone, so a caller may change Tier or Threshold
  // without making the signatures stale.
  const qor::Bytes msg = chain::CanonicalVoteMessage(c.Position);
  // One cache serves the whole loop, so even outside a run the message is hashed once for all n
  // votes.
  WithCache([&](FixtureCache& cache) {
    for (std::int64_t i = 0; i < n; ++i) {
      c.Votes.push_back(chain::SignedVote{
          .NodeID = node(i),
          .Accept = true,
          .Signature = cache.Signature(i, msg),
      });
    }
  });
  return c;
}

registry registryFor(std::int64_t n) {
  std::vector<std::pair<qor::ids::NodeID, bls::PublicKey>> keys;
  WithCache([&](FixtureCache& cache) {
    for (std::int64_t i = 0; i < n; ++i) keys.emplace_back(node(i), cache.PublicKey(i));
  });
  auto table = chain::KeyTable::FromKeys(std::move(keys));
  if (!table) Fatal(table.error().Text());
  return *std::move(table);
}

qor::Bytes marshal(const chain::QuorumCert& c) {
  auto wire = chain::MarshalBinary(&c);
  if (!wire) Fatal(wire.error().Text());
  return *std::move(wire);
}

}  // namespace pellar
