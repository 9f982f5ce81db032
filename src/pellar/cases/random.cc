/*
 * Generates requests for the operations, either fresh from edge-heavy distributions or by one
 * small change to a case of the catalogue. Random owns the generator, the inputs of the catalogue
 * grouped by operation, and a ring of keys, messages and signatures built on first use. The free
 * functions draw from the Random they are given, so what a seed yields depends on the order of all
 * draws, including the moment when Keys() is first called.
 */
#include "pellar/cases/random.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "pellar/cases/catalogue.h"
#include "pellar/fatal.h"
#include "pellar/json_reader.h"
#include "qor/hex/hex.h"

namespace pellar::cases {

namespace bls = qor::bls;
namespace chain = qor::chain;
using qor::Bytes;

namespace {

constexpr std::string_view kAlphabet = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

}  // namespace

// The inputs are moved out of the cases and filed under the address of their operation, so lookups
// must pass that same object.
Random::Random(std::uint64_t seed) : rng_(seed) {
  for (const CaseFile& file : Catalogue()) {
    for (Case& c : file.cases()) catalogue_[c.op].push_back(std::move(c.inputs));
  }
}

Random::~Random() = default;

// Keys are the same for every seed, but positions are drawn from the shared generator. The
// reference stays valid while this Random lives.
const Random::KeyRing& Random::Keys() {
  if (keys_) return *keys_;
  // The pointer is set before the ring is filled, so nothing called below may use Keys();
  // RandomPosition does not.
  keys_ = std::make_unique<KeyRing>();
  KeyRing& k = *keys_;
  for (std::size_t i = 0; i < kKeys; ++i) {
    // Seed i is 32 bytes of value i + 1, so the seeds differ as long as kKeys is at most 256.
    const Bytes seed(32, static_cast<std::uint8_t>(i + 1));
    k.sks[i] = *bls::SecretKeyFromSeed(seed);
    k.sk_bytes[i] = bls::SecretKeyToBytes(k.sks[i]);
    k.pks[i] = bls::PublicKeyToCompressedBytes(k.sks[i].PublicKey());
  }
  for (std::size_t p = 0; p < kPositions; ++p) {
    k.positions[p] = RandomPosition(*this);
    k.messages[p] = chain::CanonicalVoteMessage(k.positions[p]);
    // Hashed once per message, then signed by every key.
    const bls::MessageHash hash = bls::HashMessage(k.messages[p]);
    for (std::size_t i = 0; i < kKeys; ++i) {
      k.sigs[p][i] = bls::SignatureToBytes(bls::SignHashed(k.sks[i], hash));
    }
  }
  return k;
}

// Tries up to eight changes, each from the unchanged row, and falls back to that row if all are
// malformed.
Row Random::ChangedCatalogueCase(const Operation& op) {
  const auto it = catalogue_.find(&op);
  if (it == catalogue_.end() || it->second.empty()) {
    Fatal("pellar: the catalogue has no case of " + std::string(op.name) + " to change");
  }
  const Row& row = Pick(it->second);
  for (int attempt = 0; attempt < 8; ++attempt) {
    Row changed = ChangeOnce(op, row);
    // Only whether the request is well formed counts here; a refusal by the library passes too.
    if (op.Run(changed)) return changed;
  }
  return row;
}

// The row is a copy and must hold every input key with a value of its kind, since std::get throws
// on another alternative.
Row Random::ChangeOnce(const Operation& op, Row row) {
  const Key& key = op.inputs[Below(op.inputs.size())];
  Value& v = row[std::string(key.name)];
  switch (key.kind) {
    case Kind::kHex:
    case Kind::kHexList: {
      Bytes b = *qor::hex::Decode(std::get<std::string>(v));
      // Plain hex is treated as a list of one-byte items.
      const std::size_t width = key.kind == Kind::kHexList ? key.bytes : 1;
      const std::size_t items = b.size() / width;
      // A list paired with another of as many items (node IDs and their keys) keeps its length.
      bool paired = false;
      for (const Key& other : op.inputs) {
        const auto it = row.find(std::string(other.name));
        const auto* t = it == row.end() ? nullptr : std::get_if<std::string>(&it->second);
        // A byte is two hex digits: 120 digits of 20-byte items make 120 / 40 = 3 items.
        paired = paired || (other.kind == Kind::kHexList && other.name != key.name &&
                            t != nullptr && t->size() / (other.bytes * 2) == items);
      }
      // For paired lists this gives 0 or 3, a flipped bit or a swap, the two changes that keep the
      // length.
      switch (paired ? 3 * Below(2) : Below(4)) {
        case 0:
          b = FlipBit(*this, b);
          break;
        case 1:  // drop an item (a byte of a plain string)
          if (items > 0) {
            const auto at = static_cast<std::ptrdiff_t>(Below(items) * width);
            b.erase(b.begin() + at, b.begin() + at + static_cast<std::ptrdiff_t>(width));
          }
          break;
        case 2:  // repeat an item
          if (items > 0) {
            const auto at = static_cast<std::ptrdiff_t>(Below(items) * width);
            // Copied first, because insert must not be given iterators into the vector it changes.
            const Bytes item(b.begin() + at, b.begin() + at + static_cast<std::ptrdiff_t>(width));
            b.insert(b.begin() + at, item.begin(), item.end());
          }
          break;
        default:  // swap two items
          if (items > 1) {
            const std::size_t i = Below(items), j = Below(items);
            std::swap_ranges(b.begin() + static_cast<std::ptrdiff_t>(i * width),
                             b.begin() + static_cast<std::ptrdiff_t>((i + 1) * width),
                             b.begin() + static_cast<std::ptrdiff_t>(j * width));
            // Swapping an item with itself changes nothing, so a bit is flipped instead.
            if (i == j) b = FlipBit(*this, b);
          }
      }
      // Restores a fixed width: after a drop a zero byte is added at the end, after a repeat the
      // last byte is cut.
      if (key.kind == Kind::kHex && key.bytes != 0) b.resize(key.bytes);
      v = qor::hex::Encode(b);
      break;
    }
    case Kind::kText:
      v = NearText(*this, std::get<std::string>(v));
      break;
    case Kind::kBool:
      v = !std::get<bool>(v);
      break;
    case Kind::kU64:
      v = EdgeU64(*this);
      break;
    case Kind::kI64:
      v = EdgeI64(*this);
      break;
    default:
      v = OfWidth(*this, key.kind);
  }
  return row;
}

Bytes RandomBytes(Random& r, std::size_t n) {
  Bytes b(n);
  for (auto& x : b) x = static_cast<std::uint8_t>(r.Bits());
  return b;
}

std::uint64_t EdgeU64(Random& r) {
  switch (r.Below(6)) {
    case 0:
      return r.Below(10);
    case 1:
      return std::numeric_limits<std::uint64_t>::max() - r.Below(4);
    case 2:
      // Gives a power of two or a neighbour, from 2^0 - 1 = 0 up to 2^63 + 1, without overflow.
      return (std::uint64_t{1} << r.Below(64)) + r.Below(3) - 1;
    case 3:
      return r.Bits() >> r.Below(64);
    case 4:
      // A multiple of three plus 0, 1 or 2, which covers each remainder; at the very top the
      // unsigned sum wraps to 0 or 1.
      return (r.Bits() / 3) * 3 + r.Below(3);
    default:
      return r.Bits();
  }
}

std::int64_t EdgeI64(Random& r) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  switch (r.Below(6)) {
    case 0:
      // From -5 to 20.
      return static_cast<std::int64_t>(r.Below(26)) - 5;
    case 1:
      return static_cast<std::int64_t>(r.Below(2000));
    case 2:
      return kMax - static_cast<std::int64_t>(r.Below(3));
    case 3:
      return kMin + static_cast<std::int64_t>(r.Below(3));
    case 4:
      return static_cast<std::int64_t>(r.Bits() >> r.Below(64));
    default:
      return static_cast<std::int64_t>(r.Bits());
  }
}

std::uint64_t OfWidth(Random& r, Kind kind) {
  // Any kind other than kU8 and kU16 is taken as 32 bits wide. Each maximum is all ones, so it
  // also serves as a mask.
  const std::uint64_t max = kind == Kind::kU8 ? 0xff : kind == Kind::kU16 ? 0xffff : 0xffffffff;
  switch (r.Below(4)) {
    case 0:
      return r.Below(16);
    case 1:
      return max - r.Below(2);
    default:
      return r.Bits() & max;
  }
}

qor::ids::ID RandomID(Random& r) {
  qor::ids::ID id;
  switch (r.Below(4)) {
    case 0:
      break;
    case 1:
      // Adding 1 keeps the chosen byte from being zero.
      id.bytes[r.Below(32)] = static_cast<std::uint8_t>(1 + r.Below(255));
      break;
    default:
      for (auto& b : id.bytes) b = static_cast<std::uint8_t>(r.Bits());
  }
  return id;
}

chain::VotePosition RandomPosition(Random& r) {
  chain::VotePosition p;
  p.ChainID = RandomID(r);
  p.Height = EdgeU64(r);
  p.Round = static_cast<std::uint32_t>(r.OneIn(2) ? r.Below(1000) : r.Bits());
  for (qor::ids::ID* id : {&p.BlockID, &p.ParentID, &p.CanonicalID, &p.ParentCanonicalID,
                           &p.ExecutionStateRoot, &p.PayloadRoot, &p.ValidatorSetRoot}) {
    *id = RandomID(r);
  }
  return p;
}

Bytes RandomNodeID(Random& r) {
  Bytes n = RandomBytes(r, 20);
  // One time in four, up to all 20 leading bytes are cleared, because base58 writes each leading
  // zero byte as a separate 1.
  std::fill_n(n.begin(), std::min<std::uint64_t>(r.Below(4) == 0 ? r.Below(21) : 0, 20), 0);
  return n;
}

std::string NearText(Random& r, std::string s) {
  const std::string original = s;
  static const std::vector<std::string> kForeign = {"0", "O", "I", "l", "+", "\xc3\xa9", " ", "-"};
  // The position may be the end of the text, which suits an insertion; the cases that need an
  // existing character check for it. Two of the seven draws leave the text alone.
  const std::size_t at = r.Below(s.size() + 1);
  switch (r.Below(7)) {
    case 0:
      if (at < s.size()) s[at] = kAlphabet[r.Below(kAlphabet.size())];
      break;
    case 1:
      if (at < s.size()) s.replace(at, 1, r.Pick(kForeign));
      break;
    case 2:
      if (at < s.size()) s.erase(at, 1);
      break;
    case 3:
      s.insert(at, 1, kAlphabet[r.Below(kAlphabet.size())]);
      break;
    case 4:
      s.resize(at);
      break;
    default:
      break;
  }
  return IsUtf8(s) ? s : original;  // a cut through a character keeps the text as it was
}

Bytes FlipBit(Random& r, Bytes b) {
  // The right side of ^= is evaluated first, so the bit is drawn before the byte.
  if (!b.empty()) b[r.Below(b.size())] ^= static_cast<std::uint8_t>(1u << r.Below(8));
  return b;
}

// Needs a non-empty encoding, as several cases write b[0].
Bytes NearPoint(Random& r, const Bytes& valid) {
  Bytes b = valid;
  switch (r.Below(7)) {
    case 0:
      return FlipBit(r, b);
    case 1:
      // Replaces the three flag bits of a compressed point and keeps the rest; one choice in eight
      // restores the original.
      b[0] = static_cast<std::uint8_t>((b[0] & 0x1f) | (r.Below(8) << 5));
      return b;
    case 2:
      b = RandomBytes(r, valid.size());
      for (std::size_t half = 0; half < b.size(); half += 48) b[half] &= 0x0f;  // below p
      b[0] |= 0x80;
      return b;
    case 3:
      b.assign(valid.size(), 0);
      // The compression and infinity flags over zeros encode the point at infinity.
      b[0] = 0xc0;
      return b;
    case 4:  // one byte longer or shorter
      if (r.OneIn(2) || b.empty()) {
        b.push_back(0);
      } else {
        b.pop_back();
      }
      return b;
    case 5:
      return Bytes(valid.size(), 0);
    default:
      return b;
  }
}

Bytes SecretKeyBytes(Random& r) {
  Bytes b = RandomBytes(r, 32);
  switch (r.Below(10)) {
    case 0:
      return Bytes(32, 0);
    case 1: {
      b = *qor::hex::Decode(kR);
      const auto delta = static_cast<std::uint8_t>(r.Below(3));  // r - 1, r, r + 1
      // Only the last byte moves, with no carry, so that byte of kR must be neither 0x00 nor 0xff.
      b[31] = static_cast<std::uint8_t>(b[31] - 1 + delta);
      return b;
    }
    case 2:
      return Bytes(32, 0xff);
    case 3:
      b.resize(r.OneIn(2) ? 31 : 33);
      return b;
    default:
      // Clearing the top two bits keeps the number under 2^254, which is below the group order.
      b[0] &= 0x3f;
      return b;
  }
}

}  // namespace pellar::cases
