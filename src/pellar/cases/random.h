// The random state that the operations' generators (Operation::random) draw on for pellar-diff,
// and the draws they share: integers at and near the edges of their range, IDs, positions and
// node IDs, texts near a valid one, bytes near a valid BLS point or secret key, the BLS keys and
// signatures made once, and catalogue cases with one input changed.
//
// The same seed gives the same draws, in the same order, on every machine: the generator is
// std::mt19937_64, whose output the standard fixes, and no standard distribution is used.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "pellar/cases/ops.h"
#include "pellar/json.h"
#include "qor/common/bytes.h"
#include "qor/consensus/engine/chain/cert.h"
#include "qor/crypto/bls/bls.h"
#include "qor/ids/id.h"

namespace pellar::cases {

class Random {
 public:
  // BLS keys and, per random position, the message and each key's signature over it.
  static constexpr std::size_t kKeys = 8, kPositions = 4;
  static constexpr std::size_t kMaxVoters = 6;  // the most entries of a batch or committee
  struct KeyRing {
    std::array<qor::bls::SecretKey, kKeys> sks;
    std::array<qor::Bytes, kKeys> sk_bytes, pks;
    std::array<qor::chain::VotePosition, kPositions> positions;
    std::array<qor::Bytes, kPositions> messages;
    std::array<std::array<qor::Bytes, kKeys>, kPositions> sigs;
  };

  explicit Random(std::uint64_t seed);
  ~Random();
  Random(const Random&) = delete;
  Random& operator=(const Random&) = delete;

  std::uint64_t Bits() { return rng_(); }
  // In [0, n); 0 when n is 0.
  std::uint64_t Below(std::uint64_t n) { return n == 0 ? 0 : rng_() % n; }
  bool OneIn(std::uint64_t n) { return Below(n) == 0; }
  template <class T>
  const T& Pick(const std::vector<T>& v) {
    return v[Below(v.size())];
  }

  // Made on first use, from this state: only certificate and BLS cases need them.
  const KeyRing& Keys();

  // One of the catalogue's cases of `op` with one input changed within its kind, kept
  // well-formed (a change that breaks a case's inner structure is tried again, and after a few
  // tries the case goes unchanged). Every operation has catalogue cases (the tests hold it).
  Row ChangedCatalogueCase(const Operation& op);

 private:
  Row ChangeOnce(const Operation& op, Row row);

  std::mt19937_64 rng_;
  std::unique_ptr<KeyRing> keys_;
  std::map<const Operation*, std::vector<Row>> catalogue_;  // inputs of the catalogue, by op
};

qor::Bytes RandomBytes(Random& r, std::size_t n);

// An unsigned 64-bit value, often at or near an edge: small, a power of two, the top of the
// range, a multiple of three and its neighbours.
std::uint64_t EdgeU64(Random& r);
// A signed 64-bit value, often small, near zero or near either end of the range.
std::int64_t EdgeI64(Random& r);
// A value of an unsigned kind narrower than 64 bits: small, the top of its range, or any.
std::uint64_t OfWidth(Random& r, Kind kind);

qor::ids::ID RandomID(Random& r);
qor::chain::VotePosition RandomPosition(Random& r);
// 20 bytes, sometimes with leading zeros.
qor::Bytes RandomNodeID(Random& r);

// A text near `s`: one character changed (to a cb58 character, or one outside the alphabet),
// removed or added, or the text cut short; sometimes `s` itself. Always UTF-8.
std::string NearText(Random& r, std::string s);

qor::Bytes FlipBit(Random& r, qor::Bytes b);

// Bytes near the compressed point `valid` (48 or 96 bytes): a flipped bit, each combination of
// the flag bits, a random x below p with the compression flag (on the curve about half the time,
// and then almost never in the subgroup), the point at infinity, a length one off, all zero.
qor::Bytes NearPoint(Random& r, const qor::Bytes& valid);

// A 32-byte secret key encoding: usually a valid scalar, sometimes zero, r - 1, r, r + 1, all
// 0xff, or a length one off.
qor::Bytes SecretKeyBytes(Random& r);

}  // namespace pellar::cases
