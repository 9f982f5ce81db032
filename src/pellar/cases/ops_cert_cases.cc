// The catalogue's cases of the vote message, quorum certificates and key tables, the operations
// of ops_cert.cc: vote_message_forms.json, cert_decode.json, cert_policy.json and key_table.json.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "pellar/cases/catalogue.h"
#include "pellar/cases/ops.h"
#include "pellar/cases/records.h"
#include "pellar/core/cert/corpora.h"
#include "pellar/core/cert/fixtures.h"
#include "pellar/layouts.h"
#include "qor/consensus/engine/chain/cert_codec.h"
#include "qor/crypto/bls/bls.h"
#include "qor/hex/hex.h"
#include "qor/ids/id.h"

namespace pellar::cases::ops {

namespace {

namespace bls = qor::bls;
namespace chain = qor::chain;
namespace ids = qor::ids;
using qor::hex::Encode;

}  // namespace

// ---- vote_message_forms.json -------------------------------------------------------------------

std::vector<Case> VoteMessageCases() {
  // Varies one trait of the position at a time, starting from a full or a zero position, so a
  // difference in the message points to a single field. `add` turns the struct into named inputs
  // and puts the accept flag beside them.
  std::vector<Case> cases;
  const auto add = [&](std::string name, const chain::VotePosition& pos, bool accept) {
    Row in = PositionInputs(pos);
    in["accept"] = accept;
    cases.push_back(ops::kVoteMessage.Case(name, std::move(in)));
  };
  const chain::VotePosition full = certPosition();
  add("reject_full", full, false);
  add("reject_zero", chain::VotePosition{}, false);
  // The block's and the parent's canonical IDs are emptied in separate cases: each falls back on
  // its own, and a rule that tied the two together would show in one of them.
  chain::VotePosition only_parent = full;
  only_parent.CanonicalID = ids::Empty;
  add("accept_block_falls_back_parent_does_not", only_parent, true);
  chain::VotePosition only_block = full;
  only_block.ParentCanonicalID = ids::Empty;
  add("accept_parent_falls_back_block_does_not", only_block, true);
  chain::VotePosition one_byte = chain::VotePosition{};
  // The one set byte is the last of the 32, so a test for emptiness that stopped early would take
  // the ID as empty and put the bb bytes in the message instead.
  one_byte.BlockID.bytes.fill(0xbb);
  one_byte.CanonicalID.bytes[31] = 0x01;  // not empty: used as it is, BlockID ignored
  add("accept_canonical_id_with_one_nonzero_byte", one_byte, true);
  chain::VotePosition largest = full;
  // The largest values fill both numbers with ff bytes, which shows a field cut to fewer bits but
  // looks the same in either byte order. The case of height and round one, below, shows the order.
  largest.Height = std::numeric_limits<std::uint64_t>::max();
  largest.Round = std::numeric_limits<std::uint32_t>::max();
  add("accept_largest_height_and_round", largest, true);
  chain::VotePosition height_one = chain::VotePosition{};
  height_one.Height = 1;
  height_one.Round = 1;
  add("accept_height_one_round_one", height_one, true);
  return cases;
}

// ---- cert_decode.json --------------------------------------------------------------------------

namespace {

// A certificate's encoding, as hex.
std::string WireOf(const chain::QuorumCert& c) { return Encode(marshal(c)); }

// Four bytes, high byte first, as the vote count and signature lengths stand in the encoding: 2
// gives "00000002".
std::string U32(std::uint32_t v) {
  qor::Bytes b(4);
  qor::PutBigEndian(b.data(), v);
  return Encode(b);
}

}  // namespace

std::vector<Case> CertDecodeCases() {
  std::vector<Case> cases;
  for (const Row& row : certWire()) {
    // Drops the name up to its first slash. A name without one is kept whole: find returns npos,
    // and npos + 1 wraps around to 0.
    const std::string& name = std::get<std::string>(row.at("name"));
    cases.push_back(ops::kUnmarshalBinary.Case(
        name.substr(name.find('/') + 1), Row{{"wire", std::get<std::string>(row.at("wire"))}}));
  }
  const auto refuse = [&](std::string name, std::string wire) {
    cases.push_back(
        ops::kUnmarshalBinary.Case(Cat("refuse_", name), Row{{"wire", std::move(wire)}}));
  };
  // An input that stops where a header field begins, or one byte short of the whole header, is
  // refused.
  const std::string one = WireOf(signedCert(1, 1, chain::Vesk));
  // Offsets count bytes and the strings are hex, hence the factor 2 in each cut. The first round
  // has offset 0 and so tries an empty input.
  std::size_t field_start = 0;
  for (const layouts::Slot& field : layouts::kCertHeader) {
    refuse(Cat("header_ends_at_", std::to_string(field_start)), one.substr(0, 2 * field_start));
    field_start += field.size;
  }
  refuse(Cat("header_ends_at_", std::to_string(chain::qcHeaderSize - 1)),
         one.substr(0, 2 * (chain::qcHeaderSize - 1)));
  // In hex digits: the header up to the vote count; the one vote record (node ID, accept byte,
  // length, 96 bytes of signature); the record's accept byte and length.
  const std::string header = one.substr(0, 2 * layouts::kHeaderVoteCount);
  const std::string vote = one.substr(2 * chain::qcHeaderSize);
  constexpr std::size_t accept = 2 * layouts::kRecordAccept, length = 2 * layouts::kRecordLength;
  // The header promises a vote that is not there. The cases after it cut the record before its
  // accept byte, before its length, and one byte short of its fixed part.
  refuse("count_one_no_votes", header + U32(1));
  for (const std::size_t end :
       {layouts::kRecordAccept, layouts::kRecordLength, chain::qcVoteFixed - 1}) {
    refuse(Cat("vote_ends_at_", std::to_string(end)), header + U32(1) + vote.substr(0, 2 * end));
  }
  // The mismatch lies between count and content: one whole record follows, while the count says 2
  // here and 4294967295 in the next case.
  refuse("second_vote_missing", header + U32(2) + vote);
  refuse("count_cannot_fit", header + U32(0xffffffff) + vote);
  // Two hex digits less is one byte less: the length field still says 96, but 95 bytes follow.
  refuse("signature_one_byte_short", header + U32(1) + vote.substr(0, vote.size() - 2));
  // Replaces the 8 digits of the length and keeps what surrounds them, so the length is the one
  // thing wrong with the record.
  refuse("signature_length_huge",
         header + U32(1) + vote.substr(0, length) + "ffffffff" + vote.substr(length + 8));
  // The accept byte is two digits and the length field follows it directly, so the rest of the
  // record is taken from `length` on.
  refuse("accept_byte_2", header + U32(1) + vote.substr(0, accept) + "02" + vote.substr(length));
  refuse("accept_byte_ff", header + U32(1) + vote.substr(0, accept) + "ff" + vote.substr(length));
  refuse("trailing_byte", one + "00");
  refuse("trailing_bytes_after_empty_header", header + U32(0) + "0102");
  // Decoded as they are, valid or not: Verify judges them.
  cases.push_back(ops::kUnmarshalBinary.Case("empty_header", Row{{"wire", header + U32(0)}}));
  // The shortest whole record: 20 bytes of node ID, the accept byte 00 and a length of 0, 25 bytes
  // together with no signature.
  cases.push_back(ops::kUnmarshalBinary.Case(
      "reject_vote_empty_signature",
      Row{{"wire", header + U32(1) + vote.substr(0, accept) + "00" + "00000000"}}));

  const auto marshal_case = [&](std::string name, const chain::QuorumCert& c) {
    Row in = PositionInputs(c.Position);
    records::Write(c, records::kCertHeader, in);
    in["vote_count"] = std::uint64_t{c.Votes.size()};
    const std::string wire = WireOf(c);
    // The encoding after its header is exactly the packed records the operation takes as votes, so
    // the input is cut from the wire instead of being built a second time.
    in["votes"] = wire.substr(2 * chain::qcHeaderSize);
    cases.push_back(ops::kMarshalBinary.Case(name, std::move(in)));
  };
  chain::QuorumCert odd = signedCert(2, 2, chain::Dalm);
  odd.Version = 0xffff;
  odd.Type = static_cast<chain::QCType>(0xff);
  odd.Threshold = 0xffffffff;
  odd.Position.Height = std::numeric_limits<std::uint64_t>::max();
  // The second vote becomes a reject with a one-byte signature, so its record takes 26 bytes
  // beside the first one's 121, and the encoder has to use each signature's own length.
  odd.Votes[1].Accept = false;
  odd.Votes[1].Signature = {0x01};
  marshal_case("out_of_range_fields", odd);
  marshal_case("no_votes", chain::QuorumCert{});
  chain::QuorumCert canonical = signedCert(1, 1, chain::Orrin);
  canonical.Position.CanonicalID = ids::Empty;  // written as zeros, no substitution
  marshal_case("empty_canonical_id_written_as_zeros", canonical);
  return cases;
}

// ---- cert_policy.json --------------------------------------------------------------------------

std::vector<Case> CertPolicyCases() {
  // The committee shared by the cases below: nodes 0 to 3 with their public keys, in the same
  // order in both strings. The lambdas capture it by reference, so it must be complete before they
  // run.
  std::string nodes, pubkeys;
  for (std::int64_t i = 0; i < 4; ++i) {
    nodes += Encode(node(i).bytes);
    pubkeys += Encode(bls::PublicKeyToCompressedBytes(CertPublicKey(i)));
  }
  std::vector<Case> cases;
  const auto verify = [&](std::string name, const chain::QuorumCert& c) {
    cases.push_back(ops::kCertVerify.Case(
        name, Row{{"nodes", nodes}, {"pubkeys", pubkeys}, {"wire", WireOf(c)}}));
  };
  const auto policy = [&](std::string name, const chain::QuorumCert& c, std::uint32_t required,
                          chain::Finality tier) {
    cases.push_back(
        ops::kCertVerifyForPolicy.Case(name, Row{{"nodes", nodes},
                                                 {"pubkeys", pubkeys},
                                                 {"wire", WireOf(c)},
                                                 {"required_threshold", std::uint64_t{required}},
                                                 {"accepted_tier", std::uint64_t{tier}}}));
  };
  const chain::QuorumCert base = signedCert(4, 3, chain::Orrin);
  // Changes a copy, so no case sees the change of another. Votes are not signed again: the signed
  // message takes in the position and the accept flag, so a change to version, type, tier or
  // threshold leaves the signatures valid and the refusal comes from that field.
  const auto mutated = [&](auto f) {
    chain::QuorumCert c = base;
    f(c);
    return c;
  };
  verify("ok", base);
  verify("version", mutated([](auto& c) { c.Version = 2; }));
  verify("type", mutated([](auto& c) { c.Type = static_cast<chain::QCType>(0); }));
  verify("tier_rusk", mutated([](auto& c) { c.Tier = chain::Rusk; }));
  verify("tier_unnamed", mutated([](auto& c) { c.Tier = static_cast<chain::Finality>(200); }));
  verify("threshold_zero", mutated([](auto& c) { c.Threshold = 0; }));
  verify("no_votes", mutated([](auto& c) { c.Votes.clear(); }));
  verify("duplicate_voter", mutated([](auto& c) { c.Votes[1] = c.Votes[0]; }));
  verify("unsorted", mutated([](auto& c) { std::swap(c.Votes[2], c.Votes[3]); }));
  // The flag is part of the signed message, so the signature no longer fits either; the case
  // thereby also settles which of the two refusals is given.
  verify("not_accept", mutated([](auto& c) { c.Votes[3].Accept = false; }));
  verify("unknown_voter", mutated([](auto& c) { c.Votes[3].NodeID.bytes[19] = 0x01; }));
  verify("below_threshold", mutated([](auto& c) { c.Threshold = 5; }));
  // Two faults at different places: a flipped bit in the signature of vote 0, and an order that
  // breaks at vote 3. The refusal tells whether votes are judged one after another or the order of
  // the whole list first.
  verify("bad_signature_before_unsorted_vote", mutated([](auto& c) {
           c.Votes[0].Signature[5] ^= 0x01;
           std::swap(c.Votes[2], c.Votes[3]);
         }));
  verify("wire_truncated", base);
  // Overwrites the input of the case just pushed, so it has to follow its verify call directly.
  // The wire keeps 279 bytes, which are 558 hex digits.
  cases.back().inputs["wire"] = WireOf(base).substr(0, 2 * 279);
  verify("committee_key_refused", base);
  // Replaces the first member's key, 96 hex digits, with the encoding of the point at infinity:
  // "c0" and 47 zero bytes are again 96 digits, so the other three keys stay in place. The
  // certificate itself is good, and the refusal comes from the committee.
  cases.back().inputs["pubkeys"] = Cat("c0", Repeat("00", 47), pubkeys.substr(96));

  // One vote that meets the certificate's own threshold of 1. Judged alone that is enough; against
  // a required quorum of 3 it is not, which is what the policy check adds.
  const chain::QuorumCert self_declared = signedCert(1, 1, chain::Orrin);
  verify("self_declared_threshold_one", self_declared);
  policy("self_declared_threshold_one_against_quorum_three", self_declared, 3, chain::Orrin);
  // The votes are counted against the required number, not the certificate's own: four votes with
  // a declared threshold of 1 meet 4, while in the next case three votes with a declared threshold
  // of 3 do not.
  policy("at_required", signedCert(4, 1, chain::Orrin), 4, chain::Orrin);
  policy("one_below_required", signedCert(3, 3, chain::Orrin), 4, chain::Orrin);
  policy("required_zero", base, 0, chain::Orrin);
  policy("tier_mismatch", signedCert(4, 3, chain::Vesk), 3, chain::Orrin);
  policy("accepted_tier_dalm", base, 3, chain::Dalm);
  // Three faults at once: the certificate's threshold is 0, the required one is 0, and its Orrin
  // tier is not the accepted Vesk. The case fixes that Verify's refusal comes ahead of the
  // policy's.
  policy("verify_refusal_first", mutated([](auto& c) { c.Threshold = 0; }), 0, chain::Vesk);
  policy("vesk_accepted", signedCert(4, 3, chain::Vesk), 3, chain::Vesk);
  verify("tier_ambrel", mutated([](auto& c) { c.Tier = chain::Ambrel; }));
  return cases;
}

// ---- key_table.json ----------------------------------------------------------------------------

std::vector<Case> KeyTableCases() {
  std::vector<Case> cases;
  // Entries come as a list of pairs and not a map, so repeated nodes and the order given survive
  // into the two packed strings.
  const auto table = [&](std::string name,
                         std::vector<std::pair<std::string, std::string>> entries) {
    std::string nodes, pubkeys;
    for (const auto& [n, pk] : entries) {
      nodes += n;
      pubkeys += pk;
    }
    cases.push_back(ops::kKeyTable.Case(name, Row{{"nodes", nodes}, {"pubkeys", pubkeys}}));
  };
  const auto n = [](std::int64_t i) { return Encode(node(i).bytes); };
  const std::string pk0 = FixturePk(0), pk1 = FixturePk(1);
  table("empty", {});
  table("two", {{n(0), pk0}, {n(1), pk1}});
  table("out_of_order_is_fine", {{n(1), pk1}, {n(0), pk0}});
  table("same_key_for_two_nodes", {{n(0), pk0}, {n(1), pk0}});
  // The repeated node brings a different, valid key, so the repeat itself is what is refused, and
  // it need not stand next to the first entry.
  table("duplicate_node", {{n(0), pk0}, {n(1), pk1}, {n(0), pk1}});
  table("key_infinity", {{n(0), pk0}, {n(1), Cat("c0", Repeat("00", 47))}});
  table("key_bad_flags", {{n(0), WithFlags(pk0, 0)}});
  // The coordinate has to be below the field's prime, so p itself is the smallest value refused.
  // The flags 4 are the top three bits 100: compressed, not infinity.
  table("key_x_equal_to_p", {{n(0), WithFlags(std::string(kP), 4)}});
  // The byte 80 marks a compressed point, and the rest is x = 1. The curve is y^2 = x^3 + 4, so
  // y^2 would be 5, which has no root in the field.
  table("key_not_on_curve", {{n(0), Cat("80", Repeat("00", 46), "01")}});
  // Here x = 0 gives y^2 = 4 and y = 2, a point on the curve but outside the subgroup, so it
  // passes the curve check and fails the next one.
  table("key_not_in_subgroup", {{n(0), Cat("80", Repeat("00", 47))}});
  // Both faults sit in the same entry, a repeated node with the key at infinity, so this case
  // settles which of the two is checked first within an entry.
  table("bad_key_before_duplicate", {{n(0), pk0}, {n(0), Cat("c0", Repeat("00", 47))}});
  // Entries are checked in order: a repeated node before a later bad key is refused as repeated,
  // a bad key before a later repeated node as a bad key.
  table("duplicate_then_bad_key", {{n(0), pk0}, {n(0), pk1}, {n(1), Cat("c0", Repeat("00", 47))}});
  table("bad_key_then_duplicate", {{n(0), pk0}, {n(1), Cat("c0", Repeat("00", 47))}, {n(0), pk1}});

  const auto from_secrets = [&](std::string name,
                                std::vector<std::pair<std::string, std::string>> entries) {
    std::string nodes, sks;
    for (const auto& [node_hex, sk] : entries) {
      nodes += node_hex;
      sks += sk;
    }
    cases.push_back(ops::kKeyTableFromSecretKeys.Case(name, Row{{"nodes", nodes}, {"sks", sks}}));
  };
  from_secrets("two", {{n(0), FixtureSk(0)}, {n(1), FixtureSk(1)}});
  // Zero here and kR in the next case are not usable secret keys. Neither decodes, so both reach
  // the table as absent keys.
  from_secrets("absent_key_zero", {{n(0), FixtureSk(0)}, {n(1), Repeat("00", 32)}});
  from_secrets("absent_key_r", {{n(0), std::string(kR)}});
  from_secrets("duplicate_node", {{n(0), FixtureSk(0)}, {n(0), FixtureSk(1)}});
  // The pair of orders used for public keys above, now with absent keys: whichever fault comes
  // first in the list decides the refusal.
  from_secrets("duplicate_then_absent_key",
               {{n(0), FixtureSk(0)}, {n(0), FixtureSk(1)}, {n(1), Repeat("00", 32)}});
  from_secrets("absent_key_then_duplicate",
               {{n(0), FixtureSk(0)}, {n(1), Repeat("00", 32)}, {n(0), FixtureSk(1)}});
  return cases;
}

}  // namespace pellar::cases::ops
