// The operations of the vote message, quorum certificates (their encoding and verification) and
// key tables: each with its keys, its body, its body through qor.h and its random requests (random
// positions; certificates signed by real keys, then changed field by field, vote by vote and
// signature by signature; encodings cut and altered). Their cases of the catalogue are in
// ops_cert_cases.cc.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "pellar/cases/c_calls.h"
#include "pellar/cases/ops.h"
#include "pellar/cases/random.h"
#include "pellar/cases/records.h"
#include "pellar/cases/request.h"
#include "pellar/core/cert/corpora.h"
#include "pellar/layouts.h"
#include "qor/common/byte_reader.h"
#include "qor/consensus/engine/chain/cert.h"
#include "qor/consensus/engine/chain/cert_codec.h"
#include "qor/consensus/engine/chain/key_table.h"
#include "qor/crypto/bls/bls.h"
#include "qor/hex/hex.h"

namespace pellar::cases::ops {

namespace {

namespace bls = qor::bls;
namespace chain = qor::chain;
namespace ids = qor::ids;
using qor::Bytes;
using qor::errors::Result;
using qor::hex::Encode;

// Ties the input and output keys of an operation, the refusals it may give, two bodies and a
// generator of random requests into one constant Operation. Both bodies read the same named
// inputs, refuse inconsistent ones with the same Malformed texts and answer with rows of the same
// keys; one works on chain:: types, the other on handles and buffers of the C interface. A
// certificate to be judged is decoded, then the committee's key table is built, then the check
// runs, and the first refusal ends the run. RandomWire supplies the encoding operations,
// RandomCommittee the key tables and the verifications.
constexpr std::string_view kFamily = "cert";

// Taken from the same record tables that records::Read and records::Write are given below, so the
// declared keys and the conversion to structs stay in step. PositionThroughC and PutPosition spell
// the position's names out by hand and must be changed along with the table.
constexpr auto kPositionKeys = records::KeysOf(records::kPosition);
constexpr auto kHeaderKeys = records::KeysOf(records::kCertHeader);

constexpr auto kVoteMessageIn = Join(kPositionKeys, std::array{Of("accept", Kind::kBool)});
// The length is part of the key: the message has one fixed size, which is why the C body can use
// FixedOut with a compile-time size and needs no length query.
constexpr Key kMessage226[] = {Hex("message", chain::kCanonicalVoteMessageSize)};

// version, qc_type and tier, the position, threshold, then the votes as the encoding's records.
constexpr auto kCert =
    Join(std::array{kHeaderKeys[0], kHeaderKeys[1], kHeaderKeys[2]}, kPositionKeys,
         std::array{kHeaderKeys[3], Of("vote_count", Kind::kU32), Hex("votes")});
constexpr Key kWire[] = {Hex("wire")};
// Two packed lists matched by index: entry i of pubkeys belongs to entry i of nodes. Two members
// are 40 bytes of nodes and 96 bytes of public keys, and both bodies refuse lists of different
// counts before a table is built.
constexpr Key kCommittee[] = {List("nodes", 20), List("pubkeys", bls::kPublicKeyLen)};
constexpr Key kKeysFromSecrets[] = {List("nodes", 20), List("sks", bls::kSecretKeyLen)};
constexpr Key kCertVerifyIn[] = {List("nodes", 20), List("pubkeys", bls::kPublicKeyLen),
                                 Hex("wire")};
constexpr Key kPolicyIn[] = {Of("accepted_tier", Kind::kU8), List("nodes", 20),
                             List("pubkeys", bls::kPublicKeyLen),
                             Of("required_threshold", Kind::kU32), Hex("wire")};

// Only 2^32 votes, or a signature of 4 GiB.
constexpr std::array kMarshalSentinels{&chain::ErrQCTooLarge};
// Refusals of layout alone. An odd version, type, tier or threshold still decodes, and is refused
// later by Verify, whose own list below adds those errors.
constexpr std::array kDecodeSentinels{&chain::ErrQCHeaderTruncated, &chain::ErrQCVoteTruncated,
                                      &chain::ErrQCAcceptByte, &chain::ErrQCSignatureLength,
                                      &chain::ErrQCTrailingBytes};
// A committee's public keys are 48 bytes each: every refusal of public_key_from_bytes but the
// length's, wrapped.
constexpr std::array kKeyTableSentinels{&bls::ErrPublicKeyEncoding, &bls::ErrPublicKeyNotOnCurve,
                                        &bls::ErrPublicKeyInfinity, &bls::ErrPublicKeyNotInGroup,
                                        &chain::ErrKeyTableDuplicateNode};
// No key encoding error appears here: a secret key that fails to decode is turned into an absent
// key first, so it surfaces as ErrKeyTableAbsentKey.
constexpr std::array kFromSecretKeysSentinels{&chain::ErrKeyTableAbsentKey,
                                              &chain::ErrKeyTableDuplicateNode};
// The certificate is decoded and the key table built before Verify's own checks.
constexpr auto kVerifySentinels = Join(
    kDecodeSentinels, kKeyTableSentinels,
    std::array{&chain::ErrQCVersion, &chain::ErrQCType, &chain::ErrQCUnknownTier,
               &chain::ErrQCThresholdZero, &chain::ErrQCNoVotes, &chain::ErrQCNotStrictlyIncreasing,
               &chain::ErrQCVoteNotAccept, &chain::ErrQCSigInvalid, &chain::ErrQCBelowThreshold});
// The policy check refuses for the reasons of Verify as well as its own three, so its list extends
// the other instead of repeating it.
constexpr auto kPolicySentinels = Join(
    kVerifySentinels, std::array{&chain::ErrQCPolicyThresholdZero, &chain::ErrQCTierNotAccepted,
                                 &chain::ErrQCBelowRequiredThreshold});

// ---- The C++ library ---------------------------------------------------------------------------

chain::VotePosition Position(const In& in) {
  // Reads the position fields alone; the other inputs of the row, such as accept or the votes, are
  // left to the caller.
  return records::Read<chain::VotePosition>(in.Inputs(), records::kPosition);
}

// The vote records of an encoding, back to back, as the certificate's votes.
Result<std::vector<chain::SignedVote>> Votes(const In& in) {
  // Kept in a named local because the reader and the signature views point into it for the whole
  // loop.
  const Bytes records = in.H("votes");
  qor::ByteReader r(records);
  std::vector<chain::SignedVote> votes;
  while (r.Remaining() > 0) {
    chain::SignedVote v;
    std::uint8_t accept = 0;
    std::uint32_t length = 0;
    qor::ByteView sig;
    // A record is 20 bytes of node ID, 1 of accept, 4 of length and then the signature, so one
    // with a 96-byte signature takes 121. An accept byte above 1 has to be refused here, since
    // SignedVote holds a bool and could not carry the value to the library.
    if (!r.CopyBytes(v.NodeID.bytes) || !r.ReadBigEndian(accept) || accept > 1 ||
        !r.ReadBigEndian(length) || !r.ReadBytes(length, sig)) {
      return std::unexpected(Malformed("votes is not a sequence of whole vote records"));
    }
    v.Accept = accept == 1;
    // Copies the signature out of the view, because the returned votes outlive the buffer it
    // points into.
    v.Signature.assign(sig.begin(), sig.end());
    votes.push_back(std::move(v));
  }
  // The count is redundant with the records, and a mismatch is a fault of the request, not a
  // refusal of the library. Empty votes with a count of 0 pass and give a certificate without
  // votes.
  if (votes.size() != in.U("vote_count")) {
    return std::unexpected(Malformed("vote_count is not the number of records in votes"));
  }
  return votes;
}

// Pairs nodes with compressed keys in input order. The pairs stay in a vector, not a map, so that
// a node listed twice reaches FromCompressed and is refused there, and so that the order of
// entries, which decides between two faults, is kept.
Result<chain::KeyTable> Committee(const In& in) {
  const std::vector<Bytes> nodes = in.Items("nodes", 20);
  const std::vector<Bytes> pubkeys = in.Items("pubkeys", bls::kPublicKeyLen);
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

// Rebuilds the certificate from three groups of inputs: the votes, the four header fields, then
// the position. The votes are parsed first, so a malformed list ends the run before anything is
// encoded.
Result<Row> MarshalBinary(const In& in) {
  auto votes = Votes(in);
  if (!votes) return std::unexpected(votes.error());
  chain::QuorumCert qc = records::Read<chain::QuorumCert>(in.Inputs(), records::kCertHeader);
  qc.Position = Position(in);
  qc.Votes = std::move(*votes);
  return Then(chain::MarshalBinary(&qc), [](const Bytes& wire) {
    return Row{{"wire", Encode(wire)}};
  });
}

// The inverse of MarshalBinary: the row it returns holds the keys of kCert, and can therefore be
// passed back as the input of marshal_binary.
Result<Row> UnmarshalBinary(const In& in) {
  return Then(chain::UnmarshalBinary(in.H("wire")), [](const chain::QuorumCert& qc) {
    Row out{{"vote_count", std::uint64_t{qc.Votes.size()}}};
    records::Write(qc, records::kCertHeader, out);
    records::Write(qc.Position, records::kPosition, out);
    Bytes votes;
    for (const chain::SignedVote& v : qc.Votes) {
      // Writes the votes back in the record form that Votes parses, length prefix included, so
      // signatures of different lengths stay separable in one string.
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
  // The order decides which refusal is given when several apply: a certificate that does not
  // decode is reported even if the committee is bad too, and a bad committee before anything
  // `check` would find. JudgeCertThroughC keeps the same order.
  auto qc = chain::UnmarshalBinary(in.H("wire"));
  if (!qc) return std::unexpected(qc.error());
  auto table = Committee(in);
  if (!table) return std::unexpected(table.error());
  return OkOr(check(*qc, *table));
}

// Derives a public key for each secret key and builds the table from those pairs. The table itself
// is dropped, as the operation's answer is a plain verdict.
Result<Row> KeyTableFromSecretKeys(const In& in) {
  const std::vector<Bytes> nodes = in.Items("nodes", 20);
  const std::vector<Bytes> sks = in.Items("sks", bls::kSecretKeyLen);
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
              [](const chain::KeyTable&) { return OkRow(); });
}

// ---- Through qor.h -----------------------------------------------------------------------------

qor_vote_position PositionThroughC(const In& in) {
  // Zeroed first, then filled field by field. The names must match those of records::kPosition,
  // from which the input keys are made.
  qor_vote_position p{};
  const auto id = [&](std::string_view key, std::uint8_t(&out)[QOR_ID_SIZE]) {
    const Bytes b = in.H(key);
    // Copies as many bytes as the input holds and checks nothing against `out`, so it relies on
    // the ID inputs being QOR_ID_SIZE bytes long.
    std::copy(b.begin(), b.end(), out);
  };
  id("chain_id", p.chain_id);
  p.height = in.U("height");
  p.round = static_cast<std::uint32_t>(in.U("round"));
  id("block_id", p.block_id);
  id("parent_id", p.parent_id);
  id("canonical_id", p.canonical_id);
  id("parent_canonical_id", p.parent_canonical_id);
  id("execution_state_root", p.execution_state_root);
  id("payload_root", p.payload_root);
  id("validator_set_root", p.validator_set_root);
  return p;
}

// The output half of PositionThroughC. The integers are widened to 64 bits, the width in which
// numbers are put in a Row throughout these operations.
void PutPosition(Row& out, const qor_vote_position& p) {
  out["chain_id"] = HexOf(p.chain_id);
  out["height"] = std::uint64_t{p.height};
  out["round"] = std::uint64_t{p.round};
  out["block_id"] = HexOf(p.block_id);
  out["parent_id"] = HexOf(p.parent_id);
  out["canonical_id"] = HexOf(p.canonical_id);
  out["parent_canonical_id"] = HexOf(p.parent_canonical_id);
  out["execution_state_root"] = HexOf(p.execution_state_root);
  out["payload_root"] = HexOf(p.payload_root);
  out["validator_set_root"] = HexOf(p.validator_set_root);
}

// One vote record of the "votes" input: node ID, accept byte, 4-byte length, signature.
struct Record {
  // node_id and sig point into the buffer given to Records and own nothing, so that buffer must
  // outlive the records.
  const std::uint8_t* node_id;
  bool accept;
  const std::uint8_t* sig;
  std::size_t sig_len;
};

// Parses by hand what Votes parses with ByteReader, with the same two Malformed texts, so a bad
// list gets the same answer from either body. The loop breaks at the first record that is not
// whole, and the test after it notices that `at` did not reach the end.
Result<std::vector<Record>> Records(const Bytes& votes, std::uint64_t vote_count) {
  std::vector<Record> out;
  std::size_t at = 0;
  while (at < votes.size()) {
    const std::size_t left = votes.size() - at;
    // The size test comes first: it keeps the read of the accept byte in bounds, and keeps left -
    // 25 below from wrapping around.
    if (left < 25 || votes[at + 20] > 1) break;
    std::size_t len = 0;
    // Big-endian: the bytes 00 00 00 60 give 96. In a 121-byte input, 96 bytes remain after the
    // fixed part, so the record is whole and `at` moves to 121; a length of 100 would exceed the
    // 96 left and end the loop at 0.
    for (std::size_t i = 21; i < 25; ++i) len = len << 8 | votes[at + i];
    if (len > left - 25) break;
    out.push_back({votes.data() + at, votes[at + 20] == 1, votes.data() + at + 25, len});
    at += 25 + len;
  }
  if (at != votes.size())
    return std::unexpected(Malformed("votes is not a sequence of whole vote records"));
  if (out.size() != vote_count)
    return std::unexpected(Malformed("vote_count is not the number of records in votes"));
  return out;
}

// Builds the certificate through a handle: the header first, then one call per vote in input
// order, then the encoding. `votes` stays alive until the end because the records point into it.
Result<Row> MarshalBinaryThroughC(const In& in) {
  const Bytes votes = in.H("votes");
  const auto records = Records(votes, in.U("vote_count"));
  if (!records) return std::unexpected(records.error());
  const qor_cert_header header{
      .version = static_cast<std::uint16_t>(in.U("version")),
      .qc_type = static_cast<std::uint8_t>(in.U("qc_type")),
      .tier = static_cast<std::uint8_t>(in.U("tier")),
      .threshold = static_cast<std::uint32_t>(in.U("threshold")),
      .position = PositionThroughC(in),
  };
  const Holder h;
  qor_cert* made = nullptr;
  qor_status s = qor_cert_new(&header, &made, h.Get());
  // Takes ownership right after creation, before the status is looked at, so the returns below
  // need no cleanup of their own.
  const CertPtr cert(made);
  // The status is part of the loop condition: a failed creation adds no votes, and the first
  // refused vote stops the loop with its status still in s for the refusal below.
  for (std::size_t i = 0; s == QOR_OK && i < records->size(); ++i) {
    const Record& r = (*records)[i];
    s = qor_cert_add_vote(cert.get(), r.node_id, r.accept, r.sig, r.sig_len, h.Get());
  }
  if (s != QOR_OK) return h.Refusal(s);
  return BytesOut("wire", false,
                  [&](std::uint8_t* out, std::size_t cap, std::size_t* len, qor_error* err) {
                    return qor_cert_marshal(cert.get(), out, cap, len, err);
                  });
}

// Reads the decoded certificate back through the C accessors, then forms the same row as
// UnmarshalBinary: the header with its position, the vote count, and the votes as packed records.
Result<Row> UnmarshalBinaryThroughC(const In& in) {
  const Bytes wire = in.H("wire");
  const Holder h;
  qor_cert* decoded = nullptr;
  qor_status s = qor_cert_unmarshal(wire.data(), wire.size(), &decoded, h.Get());
  const CertPtr cert(decoded);
  qor_cert_header header{};
  if (s == QOR_OK) s = qor_cert_get_header(cert.get(), &header, h.Get());
  Bytes votes;
  for (std::size_t i = 0; s == QOR_OK && i < qor_cert_vote_count(cert.get()); ++i) {
    qor_vote v{};
    s = qor_cert_get_vote(cert.get(), i, &v, h.Get());
    votes.insert(votes.end(), v.node_id, v.node_id + QOR_NODE_ID_SIZE);
    votes.push_back(v.accept ? 1 : 0);
    // Writes the length as four bytes, high byte first, as AppendBigEndian does in the other body:
    // 96 becomes 00 00 00 60.
    for (int shift = 24; shift >= 0; shift -= 8)
      votes.push_back(static_cast<std::uint8_t>(v.signature_len >> shift));
    votes.insert(votes.end(), v.signature, v.signature + v.signature_len);
  }
  // One test covers decoding, the header and the vote reads. It comes before the row is built, so
  // votes gathered ahead of a failure are thrown away.
  if (s != QOR_OK) return h.Refusal(s);
  Row out{{"version", std::uint64_t{header.version}},
          {"qc_type", std::uint64_t{header.qc_type}},
          {"tier", std::uint64_t{header.tier}},
          {"threshold", std::uint64_t{header.threshold}},
          {"vote_count", std::uint64_t{qor_cert_vote_count(cert.get())}},
          {"votes", Encode(votes)}};
  PutPosition(out, header.position);
  return out;
}

// The committee of "nodes" and "pubkeys" as a key table; `table` is left null on a refusal.
Result<qor_status> CommitteeThroughC(const In& in, const Holder& h, KeyTablePtr& table) {
  // A refusal can come back in two ways: an unexpected result for a malformed request, or a status
  // other than QOR_OK for a committee the library refuses. Callers have to test both, in that
  // order.
  const Bytes nodes = in.H("nodes"), pubkeys = in.H("pubkeys");
  // The C call takes one count for both arrays, so the two lists must agree before it: 60 bytes of
  // 20-byte nodes are three entries, which need 144 bytes of 48-byte keys.
  const std::size_t count = nodes.size() / QOR_NODE_ID_SIZE;
  if (count != pubkeys.size() / QOR_PUBLIC_KEY_SIZE)
    return std::unexpected(Malformed("nodes and pubkeys differ in number"));
  qor_key_table* made = nullptr;
  const qor_status s =
      qor_key_table_from_compressed(nodes.data(), pubkeys.data(), count, &made, h.Get());
  table.reset(made);
  return s;
}

// Only the verdict of the build is reported; the table lives in KeyTablePtr until the return and
// is released there.
Result<Row> KeyTableThroughC(const In& in) {
  const Holder h;
  KeyTablePtr table;
  const auto s = CommitteeThroughC(in, h, table);
  if (!s) return std::unexpected(s.error());
  return h.Verdict(*s);
}

// Passes the packed lists straight to the C call, which takes the secret keys as bytes, whereas
// the C++ body decodes them itself first.
Result<Row> KeyTableFromSecretKeysThroughC(const In& in) {
  const Bytes nodes = in.H("nodes"), sks = in.H("sks");
  const std::size_t count = nodes.size() / QOR_NODE_ID_SIZE;
  if (count != sks.size() / QOR_SECRET_KEY_SIZE)
    return std::unexpected(Malformed("nodes and sks differ in number"));
  const Holder h;
  qor_key_table* made = nullptr;
  const qor_status s =
      qor_key_table_from_secret_keys(nodes.data(), sks.data(), count, &made, h.Get());
  // Nothing is asked of the table after it is built, so it is freed at once; the verdict needs
  // only the status and the error kept in h.
  qor_key_table_free(made);
  return h.Verdict(s);
}

// Decodes the certificate, builds the committee's key table and judges it with `check`.
template <class F>
Result<Row> JudgeCertThroughC(const In& in, F check) {
  const Bytes wire = in.H("wire");
  const Holder h;
  qor_cert* decoded = nullptr;
  const qor_status s = qor_cert_unmarshal(wire.data(), wire.size(), &decoded, h.Get());
  const CertPtr cert(decoded);
  if (s != QOR_OK) return h.Refusal(s);
  KeyTablePtr table;
  const auto built = CommitteeThroughC(in, h, table);
  // Two layers: first a malformed request, then a committee the library refused. `check` runs only
  // with both a decoded certificate and a built table.
  if (!built) return std::unexpected(built.error());
  if (*built != QOR_OK) return h.Refusal(*built);
  return h.Verdict(check(cert.get(), table.get(), h.Get()));
}

// ---- Random requests ---------------------------------------------------------------------------

// A certificate of any field values and signatures of any length (the encoding checks layout
// only), encoded.
Bytes RandomWire(Random& r) {
  // The draws stand in braces, where C++ evaluates from left to right, so one sequence of random
  // numbers gives one certificate whichever compiler is used. Version and type take a fixed value
  // about half of the time and any value of their width otherwise.
  chain::QuorumCert qc{static_cast<std::uint16_t>(r.OneIn(2) ? 3 : OfWidth(r, Kind::kU16)),
                       static_cast<chain::QCType>(r.OneIn(2) ? 1 : OfWidth(r, Kind::kU8)),
                       static_cast<chain::Finality>(r.Below(6)),
                       RandomPosition(r),
                       static_cast<std::uint32_t>(OfWidth(r, Kind::kU32)),
                       {}};
  // From 0 to 4 votes. About one in five is a reject, and a signature has either 96 bytes or 0 to
  // 7, so records of unequal length follow one another.
  for (std::uint64_t v = r.Below(5); v > 0; --v) {
    std::array<std::uint8_t, 20> node{};
    const Bytes n = RandomNodeID(r);
    std::copy(n.begin(), n.end(), node.begin());
    qc.Votes.push_back({{node}, !r.OneIn(5), RandomBytes(r, r.OneIn(2) ? 96 : r.Below(8))});
  }
  // Dereferenced without a test: the encoder refuses only for sizes of 2^32, far beyond four short
  // votes.
  return *chain::MarshalBinary(&qc);
}

// A committee of real keys and a certificate its members signed, then changed in up to two ways:
// a header field, two votes swapped, a vote dropped or repeated, a signature's bit flipped or
// over another message, a reject vote, a voter the committee does not know, a committee key near
// its point. Now and then a node is listed twice or a secret key is out of range.
struct SignedCommittee {
  // Entry i of nodes, pubkeys and sks describes the same member, except where a change below broke
  // the match on purpose. The strings are hex, ready to be used as inputs; n is the size of the
  // committee, not the number of votes left in the certificate.
  std::size_t n;
  std::string nodes, pubkeys, sks, wire;
};

SignedCommittee RandomCommittee(Random& r) {
  const Random::KeyRing& k = r.Keys();
  const std::size_t n = 1 + r.Below(Random::kMaxVoters), pos = r.Below(Random::kPositions);
  std::vector<std::size_t> voter_keys(Random::kKeys);
  for (std::size_t i = 0; i < Random::kKeys; ++i) voter_keys[i] = i;
  // Shuffles the key indexes and keeps the first n, so voters get distinct keys. This needs
  // kMaxVoters to be no larger than kKeys; otherwise resize would pad with index 0 and repeat a
  // key.
  for (std::size_t i = Random::kKeys - 1; i > 0; --i)
    std::swap(voter_keys[i], voter_keys[r.Below(i + 1)]);
  voter_keys.resize(n);
  // Fixed-size node IDs: g++ 12 at -O3 sees unbounded memcmp and memset sizes in sorts of
  // variable-length byte strings and refuses them as overflows.
  std::vector<ids::NodeID> nodes;
  while (nodes.size() < n) {
    const Bytes random = RandomNodeID(r);
    ids::NodeID node;
    std::copy(random.begin(), random.end(), node.bytes.begin());
    if (std::find(nodes.begin(), nodes.end(), node) == nodes.end()) nodes.push_back(node);
  }
  // Verify wants voters in strictly increasing order, so the IDs are made distinct above and
  // sorted here, before keys and signatures are paired with them by index.
  std::sort(nodes.begin(), nodes.end());
  // The starting certificate is whole: a known version and type, a tier of Vesk or Orrin, and a
  // threshold from 1 to n that the n accept votes reach.
  chain::QuorumCert qc{chain::QuorumCertVersion,
                       chain::QCFinality,
                       r.OneIn(2) ? chain::Vesk : chain::Orrin,
                       k.positions[pos],
                       static_cast<std::uint32_t>(1 + r.Below(n)),
                       {}};
  for (std::size_t i = 0; i < n; ++i) {
    qc.Votes.push_back({nodes[i], true, k.sigs[pos][voter_keys[i]]});
  }
  std::vector<Bytes> committee_pks;
  for (const std::size_t key : voter_keys) committee_pks.push_back(k.pks[key]);
  std::vector<Bytes> committee_sks;
  for (const std::size_t key : voter_keys) committee_sks.push_back(k.sk_bytes[key]);
  std::vector<chain::SignedVote>& votes = qc.Votes;
  // About a quarter of the certificates stay unchanged; the others get one or two changes, which
  // may fall on the same field or undo each other, as two equal swaps would.
  for (std::uint64_t m = r.OneIn(4) ? 0 : 1 + r.Below(2); m > 0; --m) {
    const std::size_t i = r.Below(votes.size()), j = r.Below(votes.size());
    switch (r.Below(12)) {
      case 0:
        qc.Version = static_cast<std::uint16_t>(OfWidth(r, Kind::kU16));
        break;
      case 1:
        qc.Type = static_cast<chain::QCType>(OfWidth(r, Kind::kU8));
        break;
      case 2:
        qc.Tier = static_cast<chain::Finality>(r.Below(6));
        break;
      case 3:
        // Ranges over 0 to n + 1, so both ends are refused: for three voters, 0 is no threshold at
        // all and 4 is more than the votes can reach.
        qc.Threshold = static_cast<std::uint32_t>(r.Below(n + 2));
        break;
      case 4:
        std::swap(votes[i], votes[j]);
        break;
      case 5:
        // Keeps the last vote, because a second round draws an index below votes.size() and then
        // uses votes[i].
        if (votes.size() > 1) votes.erase(votes.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      case 6:
        // The copy lands beside the original, giving two equal neighbours, which are not strictly
        // increasing. Passing an element of the vector itself is fine: insert has to cope with
        // that.
        votes.insert(votes.begin() + static_cast<std::ptrdiff_t>(i), votes[i]);
        break;
      case 7:
        votes[i].Signature = FlipBit(r, votes[i].Signature);
        break;
      case 8:
        // A genuine signature, but over the next position. The index is taken modulo n because a
        // vote repeated in the first round can leave more votes than voters: with n = 1 and two
        // votes, i may be 1.
        votes[i].Signature = k.sigs[(pos + 1) % Random::kPositions][voter_keys[i % n]];
        break;
      case 9:
        votes[i].Accept = false;
        break;
      case 10:
        votes[i].NodeID.bytes[19] ^= 1;  // a voter the committee does not know
        break;
      default:
        // The right side of an assignment is evaluated first in C++17 and later, so NearPoint
        // draws before the index does.
        committee_pks[r.Below(n)] = NearPoint(r, committee_pks[0]);
        // The keys are joined into one string and split again by width, so a key of another length
        // would shift the ones after it. Short ones are padded with zeros, long ones cut.
        for (Bytes& pk : committee_pks) pk.resize(bls::kPublicKeyLen);
    }
  }
  // Done after the votes were made, so the certificate keeps the original voters while the
  // committee lists one node twice. If both draws pick the same index, nothing changes.
  if (r.OneIn(10)) nodes[r.Below(n)] = nodes[r.Below(n)];  // a node listed twice, sometimes
  if (r.OneIn(10)) committee_sks[r.Below(n)] = SecretKeyBytes(r);
  for (Bytes& sk : committee_sks) sk.resize(bls::kSecretKeyLen);
  // Encoded last, once the changes to the certificate are complete.
  SignedCommittee out{n, "", "", "", Encode(*chain::MarshalBinary(&qc))};
  for (std::size_t i = 0; i < n; ++i) {
    out.nodes += Encode(nodes[i].bytes);
    out.pubkeys += Encode(committee_pks[i]);
    out.sks += Encode(committee_sks[i]);
  }
  return out;
}

}  // namespace

// Has no refusals of its own: a position of any values has a message, for accept and reject votes
// alike.
constinit const Operation kVoteMessage{
    "vote_message",
    kFamily,
    kVoteMessageIn,
    kMessage226,
    kNoSentinels,
    [](const In& in) -> Result<Row> {
      return Row{{"message", Encode(chain::canonicalVoteMessageFor(Position(in), in.B("accept")))}};
    },
    [](const In& in) {
      const qor_vote_position p = PositionThroughC(in);
      return FixedOut<QOR_VOTE_MESSAGE_SIZE>("message", [&](std::uint8_t* out, qor_error* err) {
        return qor_vote_message(&p, in.B("accept"), out, err);
      });
    },
    [](Random& r) {
      Row in = PositionInputs(RandomPosition(r));
      in["accept"] = r.OneIn(2);
      return in;
    },
};

constinit const Operation kMarshalBinary{
    "marshal_binary",
    kFamily,
    kCert,
    kWire,
    kMarshalSentinels,
    MarshalBinary,
    MarshalBinaryThroughC,
    // The fields of a random certificate, as its encoding decodes.
    [](Random& r) {
      // Encodes a random certificate, decodes it and uses the decoded row as the request, since
      // the output keys of unmarshal_binary are the input keys here. The result is dereferenced
      // untested because RandomWire gives whole encodings.
      return *kUnmarshalBinary.Run(Row{{"wire", Encode(RandomWire(r))}});
    },
};

constinit const Operation kUnmarshalBinary{
    "unmarshal_binary",
    kFamily,
    kWire,
    kCert,
    kDecodeSentinels,
    UnmarshalBinary,
    UnmarshalBinaryThroughC,
    // A random certificate's encoding, as it is, cut, one byte longer, with an accept byte out of
    // range or one byte changed.
    [](Random& r) {
      Bytes wire = RandomWire(r);
      // A certificate without votes ends with its header, so it has no accept byte to overwrite.
      const bool has_votes = wire.size() > chain::qcHeaderSize;
      switch (r.Below(5)) {
        case 0:
          // The new length runs from 0 to the full size, so the encoding may end up empty or
          // uncut.
          wire.resize(r.Below(wire.size() + 1));
          break;
        case 1:
          wire.push_back(static_cast<std::uint8_t>(r.Bits()));
          break;
        case 2:
          // Overwrites the first vote's accept byte with a value from 2 to 255, leaving out the
          // two that decode. Without votes the encoding stays as it is.
          if (has_votes)
            wire[chain::qcHeaderSize + layouts::kRecordAccept] =
                static_cast<std::uint8_t>(2 + r.Below(254));
          break;
        case 3:
          // The new byte may equal the old one, and a change within a signature or an ID still
          // decodes, so this request is not always refused.
          wire[r.Below(wire.size())] = static_cast<std::uint8_t>(r.Bits());
          break;
        default:
          break;
      }
      return Row{{"wire", Encode(wire)}};
    },
};

constinit const Operation kKeyTable{
    "key_table",
    kFamily,
    kCommittee,
    kOkOut,
    kKeyTableSentinels,
    [](const In& in) {
      return Then(Committee(in), [](const chain::KeyTable&) { return OkRow(); });
    },
    KeyTableThroughC,
    [](Random& r) {
      // Makes a whole signed committee and uses its nodes and public keys; changes that touched
      // the certificate alone have no effect here.
      SignedCommittee c = RandomCommittee(r);
      return Row{{"nodes", std::move(c.nodes)}, {"pubkeys", std::move(c.pubkeys)}};
    },
};

constinit const Operation kKeyTableFromSecretKeys{
    "key_table_from_secret_keys",
    kFamily,
    kKeysFromSecrets,
    kOkOut,
    kFromSecretKeysSentinels,
    KeyTableFromSecretKeys,
    KeyTableFromSecretKeysThroughC,
    [](Random& r) {
      SignedCommittee c = RandomCommittee(r);
      return Row{{"nodes", std::move(c.nodes)}, {"sks", std::move(c.sks)}};
    },
};

constinit const Operation kCertVerify{
    "cert_verify",
    kFamily,
    kCertVerifyIn,
    kOkOut,
    kVerifySentinels,
    [](const In& in) {
      return JudgeCert(in, [](const chain::QuorumCert& qc, const chain::KeyTable& t) {
        return chain::Verify(&qc, &t, 0);
      });
    },
    [](const In& in) {
      return JudgeCertThroughC(
          in, [](const qor_cert* cert, const qor_key_table* table, qor_error* err) {
            return qor_cert_verify(cert, table, 0, nullptr, err);
          });
    },
    [](Random& r) {
      SignedCommittee c = RandomCommittee(r);
      return Row{{"nodes", std::move(c.nodes)},
                 {"pubkeys", std::move(c.pubkeys)},
                 {"wire", std::move(c.wire)}};
    },
    kVerdictWords,
};

constinit const Operation kCertVerifyForPolicy{
    "cert_verify_for_policy",
    kFamily,
    kPolicyIn,
    kOkOut,
    kPolicySentinels,
    [](const In& in) {
      const auto required = static_cast<std::uint32_t>(in.U("required_threshold"));
      const auto tier = static_cast<chain::Finality>(in.U("accepted_tier"));
      // Captures by reference, which holds because JudgeCert calls the check before it returns,
      // while both locals still exist.
      return JudgeCert(in, [&](const chain::QuorumCert& qc, const chain::KeyTable& t) {
        return chain::VerifyForPolicy(&qc, &t, 0, required, tier);
      });
    },
    [](const In& in) {
      const auto required = static_cast<std::uint32_t>(in.U("required_threshold"));
      const auto tier = static_cast<std::uint8_t>(in.U("accepted_tier"));
      return JudgeCertThroughC(
          in, [&](const qor_cert* cert, const qor_key_table* table, qor_error* err) {
            return qor_cert_verify_for_policy(cert, table, 0, required, tier, nullptr, err);
          });
    },
    // A signed committee's certificate, judged against a quorum near its size and a tier, mostly
    // Orrin or Vesk.
    [](Random& r) {
      SignedCommittee c = RandomCommittee(r);
      Row in{{"nodes", std::move(c.nodes)},
             {"pubkeys", std::move(c.pubkeys)},
             {"wire", std::move(c.wire)}};
      // Three requests in four ask for tier 2 or 3 in equal parts; the rest draw from 0 to 5, so
      // tiers the certificate does not carry come up as well.
      in["accepted_tier"] = std::uint64_t{r.OneIn(4) ? r.Below(6) : (r.OneIn(2) ? 2u : 3u)};
      // From 0 to n + 1: for four members, 0 has no meaning as a quorum and 5 is more than they
      // can supply. c.n is still usable here, as only the strings were moved from.
      in["required_threshold"] = std::uint64_t{r.Below(c.n + 2)};
      return in;
    },
};

}  // namespace pellar::cases::ops
