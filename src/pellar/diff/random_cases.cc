#include "pellar/diff/random_cases.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <utility>

#include "pellar/layouts.h"
#include "qor/consensus/engine/chain/cert.h"
#include "qor/consensus/engine/chain/cert_codec.h"
#include "qor/crypto/bls/bls.h"
#include "qor/crypto/cb58/cb58.h"
#include "qor/hex/hex.h"
#include "qor/ids/id.h"

namespace pellar::diff {

namespace {

namespace bls = qor::bls;
namespace chain = qor::chain;
using cases::Kind;
using qor::Bytes;
using qor::ByteView;
using Rng = std::mt19937_64;

constexpr std::size_t kKeys = 8, kPositions = 4, kMaxVoters = 6;

// The operations Next builds cases of itself; the others' are catalogue cases with one change.
constexpr std::array<std::string_view, 29> kGenerated = {"two_thirds_stake_floor",
                                                         "half_stake_floor",
                                                         "equal_stake_supermajority_threshold",
                                                         "vesk_quorum",
                                                         "vesk_signer_floor",
                                                         "alpha_for_k",
                                                         "vote_message",
                                                         "node_id_string",
                                                         "node_id_from_string",
                                                         "node_id_unmarshal_json",
                                                         "short_id_from_string",
                                                         "short_id_from_prefixed_string",
                                                         "to_short_id",
                                                         "cb58_encode",
                                                         "cb58_decode",
                                                         "secret_key_from_seed",
                                                         "secret_key_from_bytes",
                                                         "public_key",
                                                         "sign",
                                                         "verify",
                                                         "public_key_from_bytes",
                                                         "signature_from_bytes",
                                                         "batch_verify",
                                                         "marshal_binary",
                                                         "unmarshal_binary",
                                                         "cert_verify",
                                                         "cert_verify_for_policy",
                                                         "key_table",
                                                         "key_table_from_secret_keys"};

std::uint64_t Below(Rng& g, std::uint64_t n) { return n == 0 ? 0 : g() % n; }
bool OneIn(Rng& g, std::uint64_t n) { return Below(g, n) == 0; }

Bytes RandomBytes(Rng& g, std::size_t n) {
  Bytes b(n);
  for (auto& x : b) x = static_cast<std::uint8_t>(g());
  return b;
}

std::string Hex(ByteView b) { return qor::hex::Encode(b); }

template <class T>
const T& Pick(Rng& g, const std::vector<T>& v) {
  return v[Below(g, v.size())];
}

// An unsigned 64-bit value, often at or near an edge: small, a power of two, the top of the
// range, a multiple of three and its neighbours.
std::uint64_t EdgeU64(Rng& g) {
  switch (Below(g, 6)) {
    case 0:
      return Below(g, 10);
    case 1:
      return std::numeric_limits<std::uint64_t>::max() - Below(g, 4);
    case 2:
      return (std::uint64_t{1} << Below(g, 64)) + Below(g, 3) - 1;
    case 3:
      return g() >> Below(g, 64);
    case 4:
      return (g() / 3) * 3 + Below(g, 3);
    default:
      return g();
  }
}

std::int64_t EdgeI64(Rng& g) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  switch (Below(g, 6)) {
    case 0:
      return static_cast<std::int64_t>(Below(g, 26)) - 5;
    case 1:
      return static_cast<std::int64_t>(Below(g, 2000));
    case 2:
      return kMax - static_cast<std::int64_t>(Below(g, 3));
    case 3:
      return kMin + static_cast<std::int64_t>(Below(g, 3));
    case 4:
      return static_cast<std::int64_t>(g() >> Below(g, 64));
    default:
      return static_cast<std::int64_t>(g());
  }
}

std::uint64_t OfWidth(Rng& g, Kind kind) {
  const std::uint64_t max = kind == Kind::kU8 ? 0xff : kind == Kind::kU16 ? 0xffff : 0xffffffff;
  switch (Below(g, 4)) {
    case 0:
      return Below(g, 16);
    case 1:
      return max - Below(g, 2);
    default:
      return g() & max;
  }
}

qor::ids::ID RandomID(Rng& g) {
  qor::ids::ID id;
  switch (Below(g, 4)) {
    case 0:
      break;
    case 1:
      id.bytes[Below(g, 32)] = static_cast<std::uint8_t>(1 + Below(g, 255));
      break;
    default:
      for (auto& b : id.bytes) b = static_cast<std::uint8_t>(g());
  }
  return id;
}

chain::VotePosition RandomPosition(Rng& g) {
  return {RandomID(g), EdgeU64(g),  static_cast<std::uint32_t>(OneIn(g, 2) ? Below(g, 1000) : g()),
          RandomID(g), RandomID(g), RandomID(g),
          RandomID(g), RandomID(g), RandomID(g),
          RandomID(g)};
}

Bytes RandomNodeID(Rng& g) {
  Bytes n = RandomBytes(g, 20);
  std::fill_n(n.begin(), std::min<std::uint64_t>(Below(g, 4) == 0 ? Below(g, 21) : 0, 20), 0);
  return n;
}

constexpr std::string_view kAlphabet = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

// True when `s` is well-formed UTF-8, as every text in a JSON message must be.
bool IsUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t n = c < 0x80         ? 1
                          : (c >> 5) == 6  ? 2
                          : (c >> 4) == 14 ? 3
                          : (c >> 3) == 30 ? 4
                                           : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

// A text near `s`: one character changed (to an alphabet character, or one outside it), removed
// or added, or the text cut short; sometimes `s` itself.
std::string NearText(Rng& g, std::string s) {
  const std::string original = s;
  static const std::vector<std::string> kForeign = {"0", "O", "I", "l", "+", "\xc3\xa9", " ", "-"};
  const std::size_t at = Below(g, s.size() + 1);
  switch (Below(g, 7)) {
    case 0:
      if (at < s.size()) s[at] = kAlphabet[Below(g, kAlphabet.size())];
      break;
    case 1:
      if (at < s.size()) s.replace(at, 1, Pick(g, kForeign));
      break;
    case 2:
      if (at < s.size()) s.erase(at, 1);
      break;
    case 3:
      s.insert(at, 1, kAlphabet[Below(g, kAlphabet.size())]);
      break;
    case 4:
      s.resize(at);
      break;
    default:
      break;
  }
  return IsUtf8(s) ? s : original;  // a cut through a character keeps the text as it was
}

Bytes FlipBit(Rng& g, Bytes b) {
  if (!b.empty()) b[Below(g, b.size())] ^= static_cast<std::uint8_t>(1u << Below(g, 8));
  return b;
}

// Bytes near the compressed point `valid` (48 or 96 bytes): a flipped bit, each combination of
// the flag bits, a random x below p with the compression flag (on the curve about half the time,
// and then almost never in the subgroup), the point at infinity, a length one off, all zero.
Bytes NearPoint(Rng& g, const Bytes& valid) {
  Bytes b = valid;
  switch (Below(g, 7)) {
    case 0:
      return FlipBit(g, b);
    case 1:
      b[0] = static_cast<std::uint8_t>((b[0] & 0x1f) | (Below(g, 8) << 5));
      return b;
    case 2:
      b = RandomBytes(g, valid.size());
      for (std::size_t half = 0; half < b.size(); half += 48) b[half] &= 0x0f;  // below p
      b[0] |= 0x80;
      return b;
    case 3:
      b.assign(valid.size(), 0);
      b[0] = 0xc0;
      return b;
    case 4:  // one byte longer or shorter
      if (OneIn(g, 2) || b.empty()) {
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

// A 32-byte secret key encoding: usually a valid scalar, sometimes zero, r - 1, r, r + 1, all
// 0xff, or a length one off.
Bytes SecretKeyBytes(Rng& g) {
  static const Bytes kR =
      *qor::hex::Decode("73eda753299d7d483339d80809a1d80553bda402fffe5bfeffffffff00000001");
  Bytes b = RandomBytes(g, 32);
  switch (Below(g, 10)) {
    case 0:
      return Bytes(32, 0);
    case 1: {
      b = kR;
      const std::uint8_t delta = static_cast<std::uint8_t>(Below(g, 3));  // r - 1, r, r + 1
      b[31] = static_cast<std::uint8_t>(b[31] - 1 + delta);
      return b;
    }
    case 2:
      return Bytes(32, 0xff);
    case 3:
      b.resize(OneIn(g, 2) ? 31 : 33);
      return b;
    default:
      b[0] &= 0x3f;
      return b;
  }
}

}  // namespace

// BLS keys and, per position, the message and each key's signature over it, made once.
struct RandomCases::Keys {
  std::array<bls::SecretKey, kKeys> sks;
  std::array<Bytes, kKeys> sk_bytes, pks;
  std::array<chain::VotePosition, kPositions> positions;
  std::array<Bytes, kPositions> messages;
  std::array<std::array<Bytes, kKeys>, kPositions> sigs;

  explicit Keys(Rng& g) {
    for (std::size_t k = 0; k < kKeys; ++k) {
      Bytes seed(32, static_cast<std::uint8_t>(k + 1));
      sks[k] = *bls::SecretKeyFromSeed(seed);
      sk_bytes[k] = bls::SecretKeyToBytes(sks[k]);
      pks[k] = bls::PublicKeyToCompressedBytes(sks[k].PublicKey());
    }
    for (std::size_t p = 0; p < kPositions; ++p) {
      positions[p] = RandomPosition(g);
      messages[p] = chain::CanonicalVoteMessage(positions[p]);
      const bls::MessageHash hash = bls::HashMessage(messages[p]);
      for (std::size_t k = 0; k < kKeys; ++k) {
        sigs[p][k] = bls::SignatureToBytes(bls::SignHashed(sks[k], hash));
      }
    }
  }
};

RandomCases::RandomCases(std::uint64_t seed, std::span<const cases::Operation* const> ops)
    : rng_(seed) {
  for (const cases::CaseFile& file : cases::catalogue()) {
    for (cases::Case& c : file.cases()) catalogue_[c.op].push_back(std::move(c.inputs));
  }
  // Operations with neither a generator here nor a case in the catalogue have nothing to send.
  for (const cases::Operation* op : ops) {
    if (std::find(kGenerated.begin(), kGenerated.end(), op->name) != kGenerated.end() ||
        catalogue_.contains(op->name)) {
      ops_.push_back(op);
    }
  }
}

RandomCases::~RandomCases() = default;

namespace {

// A catalogue case with one input changed within its kind. Some changes break a case's inner
// structure (a vote record cut, a count that no longer matches); a few tries find one that
// stays well-formed, else the case goes unchanged.
Row MutateOnce(Rng& g, const cases::Operation& op, Row row);

Row MutateOne(Rng& g, const cases::Operation& op, const Row& row) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    Row changed = MutateOnce(g, op, row);
    if (cases::Run(op.name, changed)) return changed;
  }
  return row;
}

Row MutateOnce(Rng& g, const cases::Operation& op, Row row) {
  const cases::Key& key = op.inputs[Below(g, op.inputs.size())];
  Value& v = row[std::string(key.name)];
  switch (key.kind) {
    case Kind::kHex:
    case Kind::kHexList: {
      Bytes b = *qor::hex::Decode(std::get<std::string>(v));
      const std::size_t width = key.kind == Kind::kHexList ? key.bytes : 1;
      const std::size_t items = b.size() / width;
      // A list paired with another of as many items (node IDs and their keys) keeps its length.
      bool paired = false;
      for (const cases::Key& other : op.inputs) {
        const auto it = row.find(std::string(other.name));
        const auto* t = it == row.end() ? nullptr : std::get_if<std::string>(&it->second);
        paired = paired || (other.kind == Kind::kHexList && other.name != key.name &&
                            t != nullptr && t->size() / (other.bytes * 2) == items);
      }
      switch (paired ? 3 * Below(g, 2) : Below(g, 4)) {
        case 0:
          b = FlipBit(g, b);
          break;
        case 1:  // drop an item (a byte of a plain string)
          if (items > 0) {
            const auto at = static_cast<std::ptrdiff_t>(Below(g, items) * width);
            b.erase(b.begin() + at, b.begin() + at + static_cast<std::ptrdiff_t>(width));
          }
          break;
        case 2:  // repeat an item
          if (items > 0) {
            const auto at = static_cast<std::ptrdiff_t>(Below(g, items) * width);
            const Bytes item(b.begin() + at, b.begin() + at + static_cast<std::ptrdiff_t>(width));
            b.insert(b.begin() + at, item.begin(), item.end());
          }
          break;
        default:  // swap two items
          if (items > 1) {
            const std::size_t i = Below(g, items), j = Below(g, items);
            std::swap_ranges(b.begin() + static_cast<std::ptrdiff_t>(i * width),
                             b.begin() + static_cast<std::ptrdiff_t>((i + 1) * width),
                             b.begin() + static_cast<std::ptrdiff_t>(j * width));
            if (i == j) b = FlipBit(g, b);
          }
      }
      if (key.kind == Kind::kHex && key.bytes != 0) b.resize(key.bytes);
      v = Hex(b);
      break;
    }
    case Kind::kText:
      v = NearText(g, std::get<std::string>(v));
      break;
    case Kind::kBool:
      v = !std::get<bool>(v);
      break;
    case Kind::kU64:
      v = EdgeU64(g);
      break;
    case Kind::kI64:
      v = EdgeI64(g);
      break;
    default:
      v = OfWidth(g, key.kind);
  }
  return row;
}

}  // namespace

DiffCase RandomCases::Next() {
  Rng& g = rng_;
  const cases::Operation* op = ops_[Below(g, ops_.size())];
  const std::string_view name = op->name;
  const auto catalogued = catalogue_.find(name);
  const bool has_catalogue = catalogued != catalogue_.end() && !catalogued->second.empty();
  const auto keys = [&]() -> Keys& {
    if (!keys_) keys_ = std::make_unique<Keys>(g);
    return *keys_;
  };
  Row in;

  if (name == "two_thirds_stake_floor" || name == "half_stake_floor") {
    in["total"] = EdgeU64(g);
  } else if (name == "equal_stake_supermajority_threshold" || name == "vesk_quorum" ||
             name == "vesk_signer_floor") {
    in["n"] = EdgeI64(g);
  } else if (name == "alpha_for_k") {
    // Exact results are fixed for |k| up to 2^53 only.
    const std::int64_t k = OneIn(g, 2) ? static_cast<std::int64_t>(Below(g, 5000))
                                       : static_cast<std::int64_t>(g() >> 11);
    in["n"] = OneIn(g, 4) ? -k : k;
  } else if (name == "vote_message") {
    in.merge(cases::PositionInputs(RandomPosition(g)));
    in["accept"] = OneIn(g, 2);
  } else if (name == "node_id_string") {
    in["node_id"] = Hex(RandomNodeID(g));
  } else if (name == "node_id_from_string" || name == "node_id_unmarshal_json" ||
             name == "short_id_from_string" || name == "short_id_from_prefixed_string") {
    Bytes payload = RandomNodeID(g);
    if (OneIn(g, 6)) payload.resize(OneIn(g, 2) ? 19 : 21);
    std::string text = *qor::cb58::Encode(payload);
    const bool prefixed = name != "short_id_from_string";
    if (prefixed) text = (OneIn(g, 8) ? "NodeId-" : "NodeID-") + text;
    text = NearText(g, std::move(text));
    if (name == "node_id_unmarshal_json") {
      if (!OneIn(g, 8)) text = "\"" + text + "\"";
      if (OneIn(g, 10)) text = OneIn(g, 2) ? "null" : text.substr(0, Below(g, 11));
      in["json"] = text;
      in["target"] = Hex(RandomNodeID(g));
    } else if (name == "short_id_from_prefixed_string") {
      in["prefix"] = std::string(OneIn(g, 4) ? "" : "NodeID-");
      in["text"] = text;
    } else {
      in["text"] = text;
    }
  } else if (name == "to_short_id") {
    in["bytes"] = Hex(RandomBytes(g, 18 + Below(g, 5)));
  } else if (name == "cb58_encode") {
    Bytes b = RandomBytes(g, Below(g, 41));
    std::fill_n(b.begin(), std::min<std::size_t>(Below(g, 4), b.size()), 0);
    in["bytes"] = Hex(b);
  } else if (name == "cb58_decode") {
    Bytes b = RandomBytes(g, Below(g, 41));
    std::fill_n(b.begin(), std::min<std::size_t>(Below(g, 4), b.size()), 0);
    in["text"] = NearText(g, *qor::cb58::Encode(b));
  } else if (name == "secret_key_from_seed") {
    in["seed"] = Hex(RandomBytes(g, 29 + Below(g, 8)));
  } else if (name == "secret_key_from_bytes") {
    in["bytes"] = Hex(SecretKeyBytes(g));
  } else if (name == "public_key") {
    in["sk"] = Hex(SecretKeyBytes(g));
  } else if (name == "sign") {
    in["message"] = Hex(RandomBytes(g, Below(g, 65)));
    in["sk"] = Hex(SecretKeyBytes(g));
  } else if (name == "verify") {
    Keys& k = keys();
    const std::size_t key = Below(g, kKeys), pos = Below(g, kPositions);
    Bytes sig = k.sigs[pos][key], pk = k.pks[key];
    switch (Below(g, 6)) {
      case 0:
        sig = k.sigs[(pos + 1) % kPositions][key];  // over another message
        break;
      case 1:
        pk = k.pks[(key + 1) % kKeys];  // another signer
        break;
      case 2:
        sig = NearPoint(g, sig);
        break;
      case 3:
        pk = NearPoint(g, pk);
        break;
      default:
        break;
    }
    in["message"] = Hex(k.messages[pos]);
    in["pk"] = Hex(pk);
    in["sig"] = Hex(sig);
  } else if (name == "public_key_from_bytes") {
    in["bytes"] = Hex(NearPoint(g, keys().pks[Below(g, kKeys)]));
  } else if (name == "signature_from_bytes") {
    in["bytes"] = Hex(NearPoint(g, keys().sigs[Below(g, kPositions)][Below(g, kKeys)]));
  } else if (name == "batch_verify") {
    Keys& k = keys();
    const std::size_t pos = Below(g, kPositions), n = 1 + Below(g, kMaxVoters);
    std::vector<Bytes> pks, sigs;
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t key = Below(g, kKeys);
      pks.push_back(k.pks[key]);
      sigs.push_back(k.sigs[pos][key]);
    }
    for (std::uint64_t m = Below(g, 3); m > 0; --m) {
      const std::size_t i = Below(g, n), j = Below(g, n);
      switch (Below(g, 4)) {
        case 0:
          std::swap(sigs[i], sigs[j]);
          break;
        case 1:
          sigs[i] = k.sigs[(pos + 1) % kPositions][Below(g, kKeys)];
          break;
        case 2:
          sigs[i] = NearPoint(g, sigs[i]);
          break;
        default:
          pks[i] = NearPoint(g, pks[i]);
      }
    }
    std::string pk_list, sig_list;
    for (std::size_t i = 0; i < n; ++i) {
      // A list item keeps its width: a point of another length goes in as all zero.
      if (pks[i].size() != bls::PublicKeyLen) pks[i].assign(bls::PublicKeyLen, 0);
      if (sigs[i].size() != bls::SignatureLen) sigs[i].assign(bls::SignatureLen, 0);
      pk_list += Hex(pks[i]);
      sig_list += Hex(sigs[i]);
    }
    in["message"] = Hex(k.messages[pos]);
    in["pks"] = pk_list;
    in["sigs"] = sig_list;
  } else if (name == "marshal_binary" || name == "unmarshal_binary") {
    // Any field values and signatures of any length: the encoding checks layout only.
    chain::QuorumCert qc{static_cast<std::uint16_t>(OneIn(g, 2) ? 3 : OfWidth(g, Kind::kU16)),
                         static_cast<chain::QCType>(OneIn(g, 2) ? 1 : OfWidth(g, Kind::kU8)),
                         static_cast<chain::Finality>(Below(g, 6)),
                         RandomPosition(g),
                         static_cast<std::uint32_t>(OfWidth(g, Kind::kU32)),
                         {}};
    for (std::uint64_t v = Below(g, 5); v > 0; --v) {
      std::array<std::uint8_t, 20> node{};
      const Bytes n = RandomNodeID(g);
      std::copy(n.begin(), n.end(), node.begin());
      qc.Votes.push_back({{node}, !OneIn(g, 5), RandomBytes(g, OneIn(g, 2) ? 96 : Below(g, 8))});
    }
    Bytes wire = *chain::MarshalBinary(&qc);
    if (name == "unmarshal_binary") {
      switch (Below(g, 5)) {
        case 0:
          wire.resize(Below(g, wire.size() + 1));
          break;
        case 1:
          wire.push_back(static_cast<std::uint8_t>(g()));
          break;
        case 2:
          if (!qc.Votes.empty())
            wire[chain::qcHeaderSize + layouts::kRecordAccept] =
                static_cast<std::uint8_t>(2 + Below(g, 254));
          break;
        case 3:
          wire[Below(g, wire.size())] = static_cast<std::uint8_t>(g());
          break;
        default:
          break;
      }
      in["wire"] = Hex(wire);
    } else {
      in = *cases::Run("unmarshal_binary", Row{{"wire", Hex(wire)}});
    }
  } else if (name == "cert_verify" || name == "cert_verify_for_policy" || name == "key_table" ||
             name == "key_table_from_secret_keys") {
    Keys& k = keys();
    const std::size_t n = 1 + Below(g, kMaxVoters), pos = Below(g, kPositions);
    std::vector<std::size_t> voter_keys(kKeys);
    for (std::size_t i = 0; i < kKeys; ++i) voter_keys[i] = i;
    for (std::size_t i = kKeys - 1; i > 0; --i)
      std::swap(voter_keys[i], voter_keys[Below(g, i + 1)]);
    voter_keys.resize(n);
    // Fixed-size node IDs: g++ 12 at -O3 sees unbounded memcmp and memset sizes in sorts of
    // variable-length byte strings and refuses them as overflows.
    std::vector<qor::ids::NodeID> nodes;
    while (nodes.size() < n) {
      const Bytes random = RandomNodeID(g);
      qor::ids::NodeID node;
      std::copy(random.begin(), random.end(), node.bytes.begin());
      if (std::find(nodes.begin(), nodes.end(), node) == nodes.end()) nodes.push_back(node);
    }
    std::sort(nodes.begin(), nodes.end());
    chain::QuorumCert qc{chain::QuorumCertVersion,
                         chain::QCFinality,
                         OneIn(g, 2) ? chain::Vesk : chain::Orrin,
                         k.positions[pos],
                         static_cast<std::uint32_t>(1 + Below(g, n)),
                         {}};
    for (std::size_t i = 0; i < n; ++i) {
      qc.Votes.push_back({nodes[i], true, k.sigs[pos][voter_keys[i]]});
    }
    std::vector<Bytes> committee_pks;
    for (const std::size_t key : voter_keys) committee_pks.push_back(k.pks[key]);
    std::vector<Bytes> committee_sks;
    for (const std::size_t key : voter_keys) committee_sks.push_back(k.sk_bytes[key]);
    std::vector<chain::SignedVote>& votes = qc.Votes;
    for (std::uint64_t m = OneIn(g, 4) ? 0 : 1 + Below(g, 2); m > 0; --m) {
      const std::size_t i = Below(g, votes.size()), j = Below(g, votes.size());
      switch (Below(g, 12)) {
        case 0:
          qc.Version = static_cast<std::uint16_t>(OfWidth(g, Kind::kU16));
          break;
        case 1:
          qc.Type = static_cast<chain::QCType>(OfWidth(g, Kind::kU8));
          break;
        case 2:
          qc.Tier = static_cast<chain::Finality>(Below(g, 6));
          break;
        case 3:
          qc.Threshold = static_cast<std::uint32_t>(Below(g, n + 2));
          break;
        case 4:
          std::swap(votes[i], votes[j]);
          break;
        case 5:
          if (votes.size() > 1) votes.erase(votes.begin() + static_cast<std::ptrdiff_t>(i));
          break;
        case 6:
          votes.insert(votes.begin() + static_cast<std::ptrdiff_t>(i), votes[i]);
          break;
        case 7:
          votes[i].Signature = FlipBit(g, votes[i].Signature);
          break;
        case 8:
          votes[i].Signature = k.sigs[(pos + 1) % kPositions][voter_keys[i % n]];
          break;
        case 9:
          votes[i].Accept = false;
          break;
        case 10:
          votes[i].NodeID.bytes[19] ^= 1;  // a voter the committee does not know
          break;
        default:
          committee_pks[Below(g, n)] = NearPoint(g, committee_pks[0]);
          for (Bytes& pk : committee_pks) pk.resize(bls::PublicKeyLen);
      }
    }
    if (OneIn(g, 10)) nodes[Below(g, n)] = nodes[Below(g, n)];  // a node listed twice, sometimes
    if (OneIn(g, 10)) committee_sks[Below(g, n)] = SecretKeyBytes(g);
    for (Bytes& sk : committee_sks) sk.resize(bls::SecretKeyLen);
    std::string node_list, pk_list, sk_list;
    for (std::size_t i = 0; i < n; ++i) {
      node_list += Hex(nodes[i].bytes);
      pk_list += Hex(committee_pks[i]);
      sk_list += Hex(committee_sks[i]);
    }
    in["nodes"] = node_list;
    if (name == "key_table_from_secret_keys") {
      in["sks"] = sk_list;
    } else {
      in["pubkeys"] = pk_list;
    }
    if (name == "cert_verify" || name == "cert_verify_for_policy") {
      in["wire"] = Hex(*chain::MarshalBinary(&qc));
    }
    if (name == "cert_verify_for_policy") {
      in["accepted_tier"] = std::uint64_t{OneIn(g, 4) ? Below(g, 6) : (OneIn(g, 2) ? 2u : 3u)};
      in["required_threshold"] = std::uint64_t{Below(g, n + 2)};
    }
  } else if (has_catalogue) {
    return {op, MutateOne(g, *op, Pick(g, catalogued->second))};
  }
  // Operations with a generator of their own take a mutated catalogue case now and then too.
  if (in.empty() || (has_catalogue && OneIn(g, 5))) {
    if (!has_catalogue) return {op, std::move(in)};
    return {op, MutateOne(g, *op, Pick(g, catalogued->second))};
  }
  return {op, std::move(in)};
}

}  // namespace pellar::diff
