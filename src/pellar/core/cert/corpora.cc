/*
 * Builds the rows of two corpora of quorum certificates: one showing how certificates are encoded,
 * the other what Verify says of them. certWire passes hand-made and signed certificates through
 * certFields, while certVerify passes valid and deliberately broken ones through verifyRow, which
 * runs Verify and has verdict name the outcome. In both, the bytes come from marshal and are
 * handed over beside the certificate, so a caller that changes a certificate must do so before
 * encoding it.
 */
#include "pellar/core/cert/corpora.h"

#include <functional>
#include <utility>

#include "pellar/core/cert/fixtures.h"
#include "pellar/fatal.h"
#include "qor/hex/hex.h"

namespace pellar {

namespace bls = qor::bls;
namespace chain = qor::chain;
using qor::hex::Encode;

Row certFields(const std::string& name, const chain::QuorumCert& c, qor::ByteView wire) {
  const chain::VotePosition& p = c.Position;
  // The casts choose which alternative a value is stored as: counts and lengths are signed, the
  // certificate's own numbers unsigned. A reader that asks for the other type with std::get fails.
  return Row{
      {"name", name},
      {"version", std::uint64_t{c.Version}},
      {"qc_type", std::uint64_t{c.Type}},
      {"tier", std::uint64_t{c.Tier}},
      {"threshold", std::uint64_t{c.Threshold}},
      {"vote_count", static_cast<std::int64_t>(c.Votes.size())},
      {"chain_id", Encode(p.ChainID.bytes)},
      {"height", std::uint64_t{p.Height}},
      {"round", std::uint64_t{p.Round}},
      {"block_id", Encode(p.BlockID.bytes)},
      {"parent_id", Encode(p.ParentID.bytes)},
      {"canonical_id", Encode(p.CanonicalID.bytes)},
      {"parent_canonical_id", Encode(p.ParentCanonicalID.bytes)},
      {"execution_state_root", Encode(p.ExecutionStateRoot.bytes)},
      {"payload_root", Encode(p.PayloadRoot.bytes)},
      {"validator_set_root", Encode(p.ValidatorSetRoot.bytes)},
      {"wire", Encode(wire)},
      {"length", static_cast<std::int64_t>(wire.size())},
  };
}

std::vector<Row> certWire() {
  const chain::VotePosition pos = certPosition();

  chain::SignedVote wide{.NodeID = node(0), .Accept = true, .Signature = qor::Bytes(96)};
  for (std::size_t j = 0; j < wide.Signature.size(); ++j) {
    // Gives the bytes 0x40 to 0x9F, all different, so a shifted or reordered signature shows in
    // the encoding.
    wide.Signature[j] = static_cast<std::uint8_t>(0x40 + j);
  }
  // These signatures are filler and the certificates are not meant to verify; they exercise
  // signature lengths of 96, 8, 1 and 0 bytes, a zero position and a rejecting vote.
  const std::pair<std::string, chain::QuorumCert> handmade[] = {
      {"wire/single",
       {.Version = chain::QuorumCertVersion,
        .Type = chain::QCFinality,
        .Tier = chain::Vesk,
        .Position = pos,
        .Threshold = 1,
        .Votes = {{.NodeID = node(0), .Accept = true, .Signature = {1, 2, 3, 4, 5, 6, 7, 8}}}}},
      {"wire/ragged_signatures",
       {.Version = chain::QuorumCertVersion,
        .Type = chain::QCFinality,
        .Tier = chain::Orrin,
        .Position = pos,
        .Threshold = 3,
        .Votes = {wide,
                  {.NodeID = node(1), .Accept = true, .Signature = {0xAA}},
                  {.NodeID = node(2), .Accept = true, .Signature = {}}}}},
      {"wire/zero_position_reject_vote",
       {.Version = chain::QuorumCertVersion,
        .Type = chain::QCFinality,
        .Tier = chain::Vesk,
        .Position = chain::VotePosition{},
        .Threshold = 1,
        .Votes = {{.NodeID = qor::ids::EmptyNodeID, .Accept = false, .Signature = {}}}}},
  };

  std::vector<Row> rows;
  for (const auto& [name, c] : handmade) rows.push_back(certFields(name, c, marshal(c)));
  // The threshold equals the number of voters in these two.
  for (const std::int64_t n : {16, 100}) {
    const chain::QuorumCert c = signedCert(n, static_cast<std::uint32_t>(n), chain::Orrin);
    rows.push_back(certFields("wire/committee_" + std::to_string(n), c, marshal(c)));
  }
  return rows;
}

std::string_view verdict(const qor::errors::Status& result) {
  for (const VerdictWord& v : kVerdictWords) {
    // A null sentinel matches only an acceptance. In the other arm the failure is tested first,
    // because error() may not be called on a result that holds a value.
    if (v.sentinel == nullptr ? result.has_value() : !result && result.error().Is(*v.sentinel)) {
      return v.word;
    }
  }
  // An acceptance has already matched "ok", so the result here is a refusal and has an error to
  // print.
  Fatal("pellar: Verify returned a refusal the corpus cannot name: " +
        std::string(result.error().Text()));
}

// The committee depends on n alone and not on the votes in c, so a broken certificate is still
// judged against the intact set.
Row verifyRow(const std::string& name, const chain::QuorumCert& c, std::int64_t n,
              qor::ByteView wire) {
  std::string nodes, pubkeys;
  // Both strings are built in the same voter order, so the ID and the key at one index belong
  // together.
  for (std::int64_t i = 0; i < n; ++i) {
    nodes += Encode(node(i).bytes);
    pubkeys += Encode(bls::PublicKeyToCompressedBytes(CertPublicKey(i)));
  }
  const registry committee = registryFor(n);
  return Row{
      {"name", name},
      {"set_size", n},
      {"nodes", std::move(nodes)},
      {"pubkeys", std::move(pubkeys)},
      {"wire", Encode(wire)},
      {"expect", std::string(verdict(chain::Verify(&c, &committee, 0)))},
      {"vote_count", static_cast<std::int64_t>(c.Votes.size())},
  };
}

std::vector<Row> certVerify() {
  std::vector<Row> rows;
  for (const std::int64_t n : {1, 4, 21, 41}) {
    const chain::QuorumCert c = signedCert(n, static_cast<std::uint32_t>(n), chain::Orrin);
    rows.push_back(verifyRow("verify/ok_" + std::to_string(n), c, n, marshal(c)));
  }
  // Three votes would be enough here, but all four voters sign.
  const chain::QuorumCert vesk = signedCert(4, 3, chain::Vesk);
  rows.push_back(verifyRow("verify/ok_vesk", vesk, 4, marshal(vesk)));

  using Mutation = std::function<void(chain::QuorumCert&)>;
  // Each entry breaks the base certificate in one way and leaves the checks before the expected
  // one satisfied. For example, the ID of 0xEE bytes replaces the last voter, so the votes stay in
  // increasing order and the refusal comes from the signature check. A threshold of 5 is above the
  // four votes present.
  const std::pair<std::string, Mutation> refusals[] = {
      {"refuse/version", [](auto& c) { c.Version = 4; }},
      {"refuse/role", [](auto& c) { c.Type = static_cast<chain::QCType>(127); }},
      {"refuse/tier_ambrel", [](auto& c) { c.Tier = chain::Ambrel; }},
      {"refuse/tier_dalm", [](auto& c) { c.Tier = chain::Dalm; }},
      {"refuse/threshold_zero", [](auto& c) { c.Threshold = 0; }},
      {"refuse/no_votes", [](auto& c) { c.Votes.clear(); }},
      {"refuse/duplicate_voter", [](auto& c) { c.Votes[2] = c.Votes[1]; }},
      {"refuse/unsorted", [](auto& c) { std::swap(c.Votes[0], c.Votes[1]); }},
      {"refuse/not_accept", [](auto& c) { c.Votes[1].Accept = false; }},
      {"refuse/flipped_signature_byte", [](auto& c) { c.Votes[2].Signature[0] ^= 0x01; }},
      {"refuse/signature_of_another_vote",
       [](auto& c) { c.Votes[3].Signature = c.Votes[0].Signature; }},
      {"refuse/below_threshold", [](auto& c) { c.Threshold = 5; }},
      {"refuse/unknown_voter", [](auto& c) { c.Votes[3].NodeID.bytes.fill(0xEE); }},
      {"refuse/vote_from_another_height",
       [](auto& c) {
         chain::VotePosition other = certPosition();
         other.Height += 1;
         // Voter 1 really signs, but over the position one height up, so the signature is well
         // formed and fails only against this certificate's message.
         c.Votes[1].Signature = VoteSignature(1, chain::CanonicalVoteMessage(other));
       }},
      {"refuse/empty_signature", [](auto& c) { c.Votes[0].Signature.clear(); }},
  };
  for (const auto& [name, mutate] : refusals) {
    // Built anew on each pass so that one mutation does not carry over into the next row.
    chain::QuorumCert c = signedCert(4, 3, chain::Orrin);
    mutate(c);
    // Encoded after the mutation, so the wire bytes and the verdict describe the same broken
    // certificate.
    rows.push_back(verifyRow(name, c, 4, marshal(c)));
  }
  return rows;
}

}  // namespace pellar
