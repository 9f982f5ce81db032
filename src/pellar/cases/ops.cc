#include "pellar/cases/ops.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "pellar/cases/records.h"
#include "pellar/cases/request.h"
#include "qor/common/byte_reader.h"
#include "qor/consensus/config/bridge_profile.h"
#include "qor/consensus/config/security_profile.h"
#include "qor/consensus/config/security_profile_internal.h"
#include "qor/consensus/config/stake.h"
#include "qor/consensus/engine/chain/cert.h"
#include "qor/consensus/engine/chain/cert_codec.h"
#include "qor/consensus/engine/chain/key_table.h"
#include "qor/consensus/engine/chain/quorum.h"
#include "qor/crypto/bls/bls.h"
#include "qor/crypto/cb58/cb58.h"
#include "qor/hex/hex.h"
#include "qor/ids/id.h"

namespace pellar::cases {

namespace {

namespace bls = qor::bls;
namespace chain = qor::chain;
namespace config = qor::config;
namespace ids = qor::ids;
using qor::Bytes;
using qor::errors::Error;
using qor::errors::Errorf;
using qor::errors::Result;

constexpr Key Hex(std::string_view name, std::size_t bytes = 0) {
  return {name, Kind::kHex, bytes};
}
constexpr Key List(std::string_view name, std::size_t width) {
  return {name, Kind::kHexList, width};
}
constexpr Key Of(std::string_view name, Kind kind) { return {name, kind, 0}; }

// ---- Keys ----------------------------------------------------------------------------------

constexpr Key kTotal[] = {Of("total", Kind::kU64)};
constexpr Key kTwoThirds[] = {Of("two_thirds_floor", Kind::kU64)};
constexpr Key kHalf[] = {Of("half_floor", Kind::kU64)};
constexpr Key kN[] = {Of("n", Kind::kI64)};
constexpr Key kSupermajority[] = {Of("equal_stake_supermajority", Kind::kI64)};
constexpr Key kVeskQuorum[] = {Of("vesk_quorum", Kind::kI64)};
constexpr Key kVeskSignerFloor[] = {Of("vesk_signer_floor", Kind::kI64)};
constexpr Key kAlphaForK[] = {Of("alpha_for_k", Kind::kI64)};

template <std::size_t... N>
constexpr auto Join(const std::array<Key, N>&... parts) {
  std::array<Key, (N + ...)> out{};
  std::size_t at = 0;
  ((std::copy(parts.begin(), parts.end(), out.begin() + static_cast<std::ptrdiff_t>(at)), at += N),
   ...);
  return out;
}

constexpr auto kPositionKeys = records::KeysOf(records::kPosition);
constexpr auto kHeaderKeys = records::KeysOf(records::kCertHeader);

constexpr auto kVoteMessageIn = Join(kPositionKeys, std::array{Of("accept", Kind::kBool)});
constexpr Key kMessage226[] = {Hex("message", chain::kCanonicalVoteMessageSize)};

constexpr Key kSeed[] = {Hex("seed")};
constexpr Key kBytes[] = {Hex("bytes")};
constexpr Key kSk[] = {Hex("sk")};
constexpr Key kSkOut[] = {Hex("sk", bls::SecretKeyLen)};
constexpr Key kPkOut[] = {Hex("pk", bls::PublicKeyLen)};
constexpr Key kSigOut[] = {Hex("sig", bls::SignatureLen)};
constexpr Key kSignIn[] = {Hex("message"), Hex("sk")};
constexpr Key kVerifyIn[] = {Hex("message"), Hex("pk"), Hex("sig")};
constexpr Key kValid[] = {Of("valid", Kind::kBool)};
constexpr Key kBatchIn[] = {Hex("message"), List("pks", bls::PublicKeyLen),
                            List("sigs", bls::SignatureLen)};
constexpr Key kFirstInvalid[] = {Of("first_invalid", Kind::kU32)};

constexpr Key kNodeID[] = {Hex("node_id", 20)};
constexpr Key kNodeIDText[] = {Of("json", Kind::kText), Of("text", Kind::kText)};
constexpr Key kText[] = {Of("text", Kind::kText)};
constexpr Key kUnmarshalJSONIn[] = {Of("json", Kind::kText), Hex("target", 20)};
constexpr Key kShortID[] = {Hex("short_id", 20)};
constexpr Key kPrefixedIn[] = {Of("prefix", Kind::kText), Of("text", Kind::kText)};

// version, qc_type and tier, the position, threshold, then the votes as the encoding's records.
constexpr auto kCert =
    Join(std::array{kHeaderKeys[0], kHeaderKeys[1], kHeaderKeys[2]}, kPositionKeys,
         std::array{kHeaderKeys[3], Of("vote_count", Kind::kU32), Hex("votes")});
constexpr Key kWire[] = {Hex("wire")};
constexpr Key kOk[] = {Of("ok", Kind::kBool)};
constexpr Key kCommittee[] = {List("nodes", 20), List("pubkeys", bls::PublicKeyLen)};
constexpr Key kKeysFromSecrets[] = {List("nodes", 20), List("sks", bls::SecretKeyLen)};
constexpr Key kCertVerifyIn[] = {List("nodes", 20), List("pubkeys", bls::PublicKeyLen),
                                 Hex("wire")};
constexpr Key kPolicyIn[] = {Of("accepted_tier", Kind::kU8), List("nodes", 20),
                             List("pubkeys", bls::PublicKeyLen),
                             Of("required_threshold", Kind::kU32), Hex("wire")};

constexpr auto kProfile = records::KeysOf(records::kProfile);
constexpr Key kDigest[] = {Hex("digest", config::kProfileHashSize)};

constexpr auto kBridge = records::KeysOf(records::kBridge);

// ---- Reading inputs --------------------------------------------------------------------------

bool IsLowerHex(std::string_view s) {
  return s.size() % 2 == 0 && std::all_of(s.begin(), s.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

std::uint64_t MaxOf(Kind kind) {
  switch (kind) {
    case Kind::kU8:
      return 0xff;
    case Kind::kU16:
      return 0xffff;
    case Kind::kU32:
      return 0xffffffff;
    default:
      return std::numeric_limits<std::uint64_t>::max();
  }
}

std::string_view KindNoun(Kind kind) {
  switch (kind) {
    case Kind::kHex:
    case Kind::kHexList:
      return "lower-case hex text";
    case Kind::kText:
      return "a text";
    case Kind::kBool:
      return "a boolean";
    case Kind::kI64:
      return "a signed 64-bit integer";
    default:
      return "an unsigned integer";
  }
}

// Ok when `value` is of `key`'s kind, within its width and length.
qor::errors::Status CheckValue(const Key& key, const Value& value) {
  const auto wrong = [&](std::string_view what) {
    return std::unexpected(Malformed(std::string(key.name) + " " + std::string(what)));
  };
  switch (key.kind) {
    case Kind::kHex:
    case Kind::kHexList: {
      const auto* s = std::get_if<std::string>(&value);
      if (s == nullptr || !IsLowerHex(*s))
        return wrong("is not " + std::string(KindNoun(key.kind)));
      const std::size_t n = s->size() / 2;
      if (key.kind == Kind::kHex && key.bytes != 0 && n != key.bytes) {
        return wrong("must hold " + std::to_string(key.bytes) + " bytes, not " + std::to_string(n));
      }
      if (key.kind == Kind::kHexList && n % key.bytes != 0) {
        return wrong("must hold items of " + std::to_string(key.bytes) + " bytes; " +
                     std::to_string(n) + " bytes is not a whole number of them");
      }
      return {};
    }
    case Kind::kText:
      if (!std::holds_alternative<std::string>(value)) return wrong("is not a text");
      return {};
    case Kind::kBool:
      if (!std::holds_alternative<bool>(value)) return wrong("is not a boolean");
      return {};
    case Kind::kI64:
      if (const auto* u = std::get_if<std::uint64_t>(&value)) {
        if (*u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
          return wrong("is out of range");
        }
        return {};
      }
      if (!std::holds_alternative<std::int64_t>(value)) return wrong("is not an integer");
      return {};
    default: {
      std::uint64_t u = 0;
      if (const auto* p = std::get_if<std::uint64_t>(&value)) {
        u = *p;
      } else if (const auto* i = std::get_if<std::int64_t>(&value)) {
        if (*i < 0) return wrong("is out of range");
        u = static_cast<std::uint64_t>(*i);
      } else {
        return wrong("is not an integer");
      }
      if (u > MaxOf(key.kind)) return wrong("is out of range");
      return {};
    }
  }
}

// ---- Building library values -----------------------------------------------------------------

chain::VotePosition Position(const In& in) {
  return records::Read<chain::VotePosition>(in.row(), records::kPosition);
}

// The vote records of an encoding, back to back, as the certificate's votes.
Result<std::vector<chain::SignedVote>> Votes(const In& in) {
  const Bytes records = in.H("votes");
  qor::ByteReader r(records);
  std::vector<chain::SignedVote> votes;
  while (r.Remaining() > 0) {
    chain::SignedVote v;
    std::uint8_t accept = 0;
    std::uint32_t length = 0;
    qor::ByteView sig;
    if (!r.CopyBytes(v.NodeID.bytes) || !r.ReadBigEndian(accept) || accept > 1 ||
        !r.ReadBigEndian(length) || !r.ReadBytes(length, sig)) {
      return std::unexpected(Malformed("votes is not a sequence of whole vote records"));
    }
    v.Accept = accept == 1;
    v.Signature.assign(sig.begin(), sig.end());
    votes.push_back(std::move(v));
  }
  if (votes.size() != in.U("vote_count")) {
    return std::unexpected(Malformed("vote_count is not the number of records in votes"));
  }
  return votes;
}

Result<chain::KeyTable> Committee(const In& in) {
  const std::vector<Bytes> nodes = in.Items("nodes", 20);
  const std::vector<Bytes> pubkeys = in.Items("pubkeys", bls::PublicKeyLen);
  if (nodes.size() != pubkeys.size()) {
    return std::unexpected(Malformed("nodes and pubkeys differ in number"));
  }
  std::vector<std::pair<ids::NodeID, Bytes>> keys;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    ids::NodeID n;
    std::copy(nodes[i].begin(), nodes[i].end(), n.bytes.begin());
    keys.emplace_back(n, pubkeys[i]);
  }
  return chain::KeyTable::FromCompressed(keys);
}

config::ChainSecurityProfile Profile(const In& in) {
  return records::Read<config::ChainSecurityProfile>(in.row(), records::kProfile);
}

config::BridgeProfile Bridge(const In& in) {
  return records::Read<config::BridgeProfile>(in.row(), records::kBridge);
}

// ---- The operations --------------------------------------------------------------------------

using qor::hex::Encode;
using Body = Result<Row> (*)(const In&);

Row Ok() { return Row{{"ok", true}}; }

template <class T, class F>
Result<Row> Then(Result<T> r, F f) {
  if (!r) return std::unexpected(r.error());
  return f(*r);
}

Result<Row> Status(const qor::errors::Status& s) {
  if (!s) return std::unexpected(s.error());
  return Ok();
}

Result<Row> NodeIDText(const In& in) {
  const ids::NodeID n{in.Fixed<20>("node_id")};
  const Bytes json = n.MarshalJSON();
  return Row{{"text", n.String()}, {"json", std::string(json.begin(), json.end())}};
}

Result<Row> ShortIDRow(Result<ids::ShortID> r) {
  return Then(std::move(r), [](const ids::ShortID& s) {
    return Row{{"short_id", Encode(s.bytes)}};
  });
}

Result<Row> BatchVerify(const In& in) {
  const std::vector<Bytes> pks = in.Items("pks", bls::PublicKeyLen);
  const std::vector<Bytes> sigs = in.Items("sigs", bls::SignatureLen);
  if (pks.size() != sigs.size()) return std::unexpected(Malformed("pks and sigs differ in number"));
  std::vector<bls::KeyedSignature> batch;
  for (std::size_t i = 0; i < pks.size(); ++i) {
    // An entry that does not decode is an absent handle, which never verifies.
    batch.push_back({bls::PublicKeyFromCompressedBytes(pks[i]).value_or(bls::PublicKey{}),
                     bls::SignatureFromBytes(sigs[i]).value_or(bls::Signature{})});
  }
  const std::size_t first = bls::FirstInvalidSignature(batch, bls::HashMessage(in.H("message")));
  return Row{{"first_invalid", std::uint64_t{first}}};
}

Result<Row> MarshalBinary(const In& in) {
  auto votes = Votes(in);
  if (!votes) return std::unexpected(votes.error());
  chain::QuorumCert qc = records::Read<chain::QuorumCert>(in.row(), records::kCertHeader);
  qc.Position = Position(in);
  qc.Votes = std::move(*votes);
  return Then(chain::MarshalBinary(&qc), [](const Bytes& wire) {
    return Row{{"wire", Encode(wire)}};
  });
}

Result<Row> UnmarshalBinary(const In& in) {
  return Then(chain::UnmarshalBinary(in.H("wire")), [](const chain::QuorumCert& qc) {
    Row out{{"vote_count", std::uint64_t{qc.Votes.size()}}};
    records::Write(qc, records::kCertHeader, out);
    records::Write(qc.Position, records::kPosition, out);
    Bytes votes;
    for (const chain::SignedVote& v : qc.Votes) {
      votes.insert(votes.end(), v.NodeID.bytes.begin(), v.NodeID.bytes.end());
      votes.push_back(v.Accept ? 1 : 0);
      qor::AppendBigEndian(votes, static_cast<std::uint32_t>(v.Signature.size()));
      votes.insert(votes.end(), v.Signature.begin(), v.Signature.end());
    }
    out["votes"] = Encode(votes);
    return out;
  });
}

// Decodes the certificate, builds the committee's key table and runs `check` on both.
template <class F>
Result<Row> JudgeCert(const In& in, F check) {
  auto qc = chain::UnmarshalBinary(in.H("wire"));
  if (!qc) return std::unexpected(qc.error());
  auto table = Committee(in);
  if (!table) return std::unexpected(table.error());
  return Status(check(*qc, *table));
}

Result<Row> KeyTableFromSecretKeys(const In& in) {
  const std::vector<Bytes> nodes = in.Items("nodes", 20);
  const std::vector<Bytes> sks = in.Items("sks", bls::SecretKeyLen);
  if (nodes.size() != sks.size())
    return std::unexpected(Malformed("nodes and sks differ in number"));
  std::vector<std::pair<ids::NodeID, bls::PublicKey>> keys;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    ids::NodeID n;
    std::copy(nodes[i].begin(), nodes[i].end(), n.bytes.begin());
    // A secret key that does not decode is absent, and so is its public key.
    keys.emplace_back(
        n, bls::PublicFromSecretKey(bls::SecretKeyFromBytes(sks[i]).value_or(bls::SecretKey{})));
  }
  return Then(chain::KeyTable::FromKeys(std::move(keys)),
              [](const chain::KeyTable&) { return Ok(); });
}

struct Entry {
  Operation op;
  Body body;
};

const Entry kEntries[] = {
    {{"two_thirds_stake_floor", kTotal, kTwoThirds},
     [](const In& in) -> Result<Row> {
       return Row{{"two_thirds_floor", config::TwoThirdsStakeFloor(in.U("total"))}};
     }},
    {{"half_stake_floor", kTotal, kHalf},
     [](const In& in) -> Result<Row> {
       return Row{{"half_floor", config::HalfStakeFloor(in.U("total"))}};
     }},
    {{"equal_stake_supermajority_threshold", kN, kSupermajority},
     [](const In& in) -> Result<Row> {
       return Row{
           {"equal_stake_supermajority", config::EqualStakeSupermajorityThreshold(in.I("n"))}};
     }},
    {{"vesk_quorum", kN, kVeskQuorum},
     [](const In& in) -> Result<Row> {
       return Row{{"vesk_quorum", chain::VeskQuorum(in.I("n"))}};
     }},
    {{"vesk_signer_floor", kN, kVeskSignerFloor},
     [](const In& in) -> Result<Row> {
       return Row{{"vesk_signer_floor", chain::VeskSignerFloor(in.I("n"))}};
     }},
    {{"alpha_for_k", kN, kAlphaForK},
     [](const In& in) -> Result<Row> {
       return Row{{"alpha_for_k", config::AlphaForK(in.I("n"))}};
     }},
    {{"vote_message", kVoteMessageIn, kMessage226},
     [](const In& in) -> Result<Row> {
       return Row{
           {"message", Encode(chain::canonicalVoteMessageFor(Position(in), in.B("accept")))}};
     }},
    {{"secret_key_from_seed", kSeed, kSkOut},
     [](const In& in) {
       return Then(bls::SecretKeyFromSeed(in.H("seed")), [](const bls::SecretKey& sk) {
         return Row{{"sk", Encode(bls::SecretKeyToBytes(sk))}};
       });
     }},
    {{"secret_key_from_bytes", kBytes, kSkOut},
     [](const In& in) {
       return Then(bls::SecretKeyFromBytes(in.H("bytes")), [](const bls::SecretKey& sk) {
         return Row{{"sk", Encode(bls::SecretKeyToBytes(sk))}};
       });
     }},
    {{"public_key", kSk, kPkOut},
     [](const In& in) {
       return Then(bls::SecretKeyFromBytes(in.H("sk")), [](const bls::SecretKey& sk) {
         return Row{{"pk", Encode(bls::PublicKeyToCompressedBytes(sk.PublicKey()))}};
       });
     }},
    {{"sign", kSignIn, kSigOut},
     [](const In& in) -> Result<Row> {
       auto sk = bls::SecretKeyFromBytes(in.H("sk"));
       if (!sk) return std::unexpected(sk.error());
       return Then(sk->Sign(in.H("message")), [](const bls::Signature& sig) {
         return Row{{"sig", Encode(bls::SignatureToBytes(sig))}};
       });
     }},
    {{"verify", kVerifyIn, kValid},
     [](const In& in) -> Result<Row> {
       // A key or signature that does not decode is an absent handle: false, like any other.
       const bls::PublicKey pk =
           bls::PublicKeyFromCompressedBytes(in.H("pk")).value_or(bls::PublicKey{});
       const bls::Signature sig = bls::SignatureFromBytes(in.H("sig")).value_or(bls::Signature{});
       return Row{{"valid", bls::Verify(pk, sig, in.H("message"))}};
     }},
    {{"public_key_from_bytes", kBytes, kPkOut},
     [](const In& in) {
       return Then(bls::PublicKeyFromCompressedBytes(in.H("bytes")), [](const bls::PublicKey& pk) {
         return Row{{"pk", Encode(bls::PublicKeyToCompressedBytes(pk))}};
       });
     }},
    {{"signature_from_bytes", kBytes, kSigOut},
     [](const In& in) {
       return Then(bls::SignatureFromBytes(in.H("bytes")), [](const bls::Signature& sig) {
         return Row{{"sig", Encode(bls::SignatureToBytes(sig))}};
       });
     }},
    {{"batch_verify", kBatchIn, kFirstInvalid}, BatchVerify},
    {{"node_id_string", kNodeID, kNodeIDText}, NodeIDText},
    {{"node_id_from_string", kText, kNodeID},
     [](const In& in) {
       return Then(ids::NodeIDFromString(in.T("text")), [](const ids::NodeID& n) {
         return Row{{"node_id", Encode(n.bytes)}};
       });
     }},
    {{"node_id_unmarshal_json", kUnmarshalJSONIn, kNodeID},
     [](const In& in) -> Result<Row> {
       ids::NodeID target{in.Fixed<20>("target")};
       const std::string& json = in.T("json");
       const qor::errors::Status s = target.UnmarshalJSON(
           qor::ByteView(reinterpret_cast<const std::uint8_t*>(json.data()), json.size()));
       if (!s) return std::unexpected(s.error());
       return Row{{"node_id", Encode(target.bytes)}};
     }},
    {{"short_id_from_string", kText, kShortID},
     [](const In& in) { return ShortIDRow(ids::ShortFromString(in.T("text"))); }},
    {{"short_id_from_prefixed_string", kPrefixedIn, kShortID},
     [](const In& in) {
       return ShortIDRow(ids::ShortFromPrefixedString(in.T("text"), in.T("prefix")));
     }},
    {{"to_short_id", kBytes, kShortID},
     [](const In& in) { return ShortIDRow(ids::ToShortID(in.H("bytes"))); }},
    {{"cb58_encode", kBytes, kText},
     [](const In& in) {
       return Then(qor::cb58::Encode(in.H("bytes")), [](const std::string& text) {
         return Row{{"text", text}};
       });
     }},
    {{"cb58_decode", kText, kBytes},
     [](const In& in) {
       return Then(qor::cb58::Decode(in.T("text")), [](const Bytes& b) {
         return Row{{"bytes", Encode(b)}};
       });
     }},
    {{"hex_decode", kText, kBytes},
     [](const In& in) {
       return Then(qor::hex::Decode(in.T("text")), [](const Bytes& b) {
         return Row{{"bytes", Encode(b)}};
       });
     }},
    {{"marshal_binary", kCert, kWire}, MarshalBinary},
    {{"unmarshal_binary", kWire, kCert}, UnmarshalBinary},
    {{"key_table", kCommittee, kOk},
     [](const In& in) { return Then(Committee(in), [](const chain::KeyTable&) { return Ok(); }); }},
    {{"key_table_from_secret_keys", kKeysFromSecrets, kOk}, KeyTableFromSecretKeys},
    {{"cert_verify", kCertVerifyIn, kOk},
     [](const In& in) {
       return JudgeCert(in, [](const chain::QuorumCert& qc, const chain::KeyTable& t) {
         return chain::Verify(&qc, &t, 0);
       });
     }},
    {{"cert_verify_for_policy", kPolicyIn, kOk},
     [](const In& in) {
       const auto required = static_cast<std::uint32_t>(in.U("required_threshold"));
       const auto tier = static_cast<chain::Finality>(in.U("accepted_tier"));
       return JudgeCert(in, [&](const chain::QuorumCert& qc, const chain::KeyTable& t) {
         return chain::VerifyForPolicy(&qc, &t, 0, required, tier);
       });
     }},
    {{"profile_validate", kProfile, kOk},
     [](const In& in) {
       const config::ChainSecurityProfile p = Profile(in);
       return Status(config::validateStructural(&p));
     }},
    {{"profile_hash", kProfile, kDigest},
     [](const In& in) {
       const config::ChainSecurityProfile p = Profile(in);
       return Then(config::ComputeHash(&p), [](const config::ProfileDigest& d) {
         return Row{{"digest", Encode(d)}};
       });
     }},
    {{"bridge_profile_validate", kBridge, kOk},
     [](const In& in) {
       const config::BridgeProfile p = Bridge(in);
       return Status(config::Validate(&p));
     }},
};

std::vector<Operation> OperationList() {
  std::vector<Operation> ops;
  for (const Entry& e : kEntries) ops.push_back(e.op);
  return ops;
}

}  // namespace

Row PositionInputs(const chain::VotePosition& pos) {
  Row out;
  records::Write(pos, records::kPosition, out);
  return out;
}

Row ProfileInputs(const config::ChainSecurityProfile& p) {
  Row out;
  records::Write(p, records::kProfile, out);
  return out;
}

Row BridgeInputs(const config::BridgeProfile& p) {
  Row out;
  records::Write(p, records::kBridge, out);
  return out;
}

std::span<const Operation> operations() {
  static const std::vector<Operation> ops = OperationList();
  return ops;
}

const Operation* findOperation(std::string_view name) {
  for (const Operation& op : operations()) {
    if (op.name == name) return &op;
  }
  return nullptr;
}

std::span<const NamedSentinel> sentinels() { return qor::capi::kSentinelStatuses; }

std::string_view sentinelName(const Error& error) {
  const NamedSentinel* s = qor::capi::FindSentinel(error);
  return s != nullptr ? s->name : "";
}

Result<const Operation*> CheckRequest(std::string_view op, const Row& inputs) {
  const Operation* operation = findOperation(op);
  if (operation == nullptr)
    return std::unexpected(Malformed("unknown operation \"" + std::string(op) + "\""));
  for (const Key& key : operation->inputs) {
    const auto it = inputs.find(std::string(key.name));
    if (it == inputs.end())
      return std::unexpected(Malformed("missing key " + std::string(key.name)));
    if (auto ok = CheckValue(key, it->second); !ok) return std::unexpected(ok.error());
  }
  for (const auto& [name, value] : inputs) {
    const auto& keys = operation->inputs;
    if (std::none_of(keys.begin(), keys.end(), [&](const Key& k) { return k.name == name; })) {
      return std::unexpected(Malformed("unexpected key " + name));
    }
  }
  return operation;
}

Row RefusalRow(const Error& error) {
  return Row{{std::string(kErrorKey), std::string(error.Text())},
             {std::string(kSentinelKey), std::string(sentinelName(error))}};
}

Result<Row> Run(std::string_view op, const Row& inputs) {
  const auto operation = CheckRequest(op, inputs);
  if (!operation) return std::unexpected(operation.error());
  const Entry* entry = nullptr;
  for (const Entry& e : kEntries) {
    if (e.op.name == op) entry = &e;
  }
  Result<Row> answer = entry->body(In(inputs));
  if (answer) return answer;
  if (answer.error().Is(ErrMalformedCase)) return answer;
  return RefusalRow(answer.error());
}

}  // namespace pellar::cases
