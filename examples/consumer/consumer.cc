// What a node does with the qor library. It knows its committee (four validators' node IDs and
// compressed BLS public keys), its own quorum and the finality tier it accepts. It builds a
// KeyTable from the keys once, and judges every certificate it receives, as bytes, with
// UnmarshalBinary and then VerifyForPolicy: never with the threshold or tier the certificate
// declares about itself, which anyone who relays it may rewrite.
//
// Three validators sign a position here; then the node judges the certificate as signed, with a
// signature bit flipped, cut short by one byte, rewritten by a relayer to declare threshold 1 with
// one vote, and rewritten to another tier. Each refusal must be the sentinel the node names
// (errors::Error::Is, across the library's boundary when it is a shared library). Uses only the
// installed qor headers. Prints one verdict per certificate; exits 1 if one is not as expected.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "qor/common/bytes.h"
#include "qor/consensus/engine/chain/cert.h"
#include "qor/consensus/engine/chain/cert_codec.h"
#include "qor/consensus/engine/chain/finality.h"
#include "qor/consensus/engine/chain/key_table.h"
#include "qor/consensus/engine/chain/quorum.h"
#include "qor/crypto/bls/bls.h"
#include "qor/crypto/hash/hash.h"
#include "qor/errors/error.h"
#include "qor/ids/id.h"

namespace {

namespace bls = qor::bls;
namespace chain = qor::chain;
namespace errors = qor::errors;

// The node's policy: a strict majority of its committee, at the Vesk tier.
constexpr chain::Finality kAcceptedTier = chain::Vesk;

// This example's node ID: the first 20 bytes of the SHA-256 of the compressed public key.
qor::ids::NodeID NodeIDOf(const qor::Bytes& compressed_key) {
  const qor::hash::Hash256 digest = qor::hash::ComputeHash256Array(compressed_key);
  qor::ids::NodeID id;
  std::copy_n(digest.begin(), id.bytes.size(), id.bytes.begin());
  return id;
}

qor::ids::ID Filled(std::uint8_t b) {
  qor::ids::ID id;
  id.bytes.fill(b);
  return id;
}

int Fail(const char* what, const errors::Error& e) {
  std::fprintf(stderr, "consumer: %s: %s\n", what, std::string(e.Text()).c_str());
  return 1;
}

// The node's judgement of received bytes: decoded, then verified against its own committee,
// quorum and tier.
errors::Status Judge(qor::ByteView received, const chain::KeyTable& committee,
                     std::uint32_t quorum) {
  const auto qc = chain::UnmarshalBinary(received);
  if (!qc) return std::unexpected(qc.error());
  return chain::VerifyForPolicy(&*qc, &committee, 0, quorum, kAcceptedTier);
}

int Run() {
  chain::VotePosition pos;
  pos.ChainID = Filled(0xC0);
  pos.Height = 1024;
  pos.Round = 1;
  pos.BlockID = Filled(0xB1);
  pos.ParentID = Filled(0xB0);
  pos.ExecutionStateRoot = Filled(0xE1);
  pos.PayloadRoot = Filled(0xE2);
  pos.ValidatorSetRoot = Filled(0xE3);
  const qor::Bytes msg = chain::CanonicalVoteMessage(pos);

  // Four validators; the first three sign.
  std::vector<std::pair<qor::ids::NodeID, qor::Bytes>> keys;
  std::vector<chain::SignedVote> votes;
  for (std::uint8_t validator = 1; validator <= 4; ++validator) {
    const auto sk = bls::SecretKeyFromSeed(qor::Bytes(32, validator));
    if (!sk) return Fail("key", sk.error());
    const qor::Bytes compressed = bls::PublicKeyToCompressedBytes(sk->PublicKey());
    const qor::ids::NodeID id = NodeIDOf(compressed);
    keys.emplace_back(id, compressed);
    if (validator == 4) break;
    const auto sig = sk->Sign(msg);
    if (!sig) return Fail("sign", sig.error());
    votes.push_back({id, true, bls::SignatureToBytes(*sig)});
  }
  std::sort(votes.begin(), votes.end(), [](const chain::SignedVote& a, const chain::SignedVote& b) {
    return a.NodeID < b.NodeID;
  });

  // The node's side: its committee's keys, decoded and checked once, and its quorum.
  const auto committee = chain::KeyTable::FromCompressed(keys);
  if (!committee) return Fail("committee", committee.error());
  const auto quorum = static_cast<std::uint32_t>(chain::VeskQuorum(std::ssize(keys)));

  chain::QuorumCert qc;
  qc.Version = chain::QuorumCertVersion;
  qc.Type = chain::QCFinality;
  qc.Tier = kAcceptedTier;
  qc.Position = pos;
  qc.Threshold = quorum;
  qc.Votes = votes;
  const auto wire = chain::MarshalBinary(&qc);
  if (!wire) return Fail("encode", wire.error());
  std::printf("certificate: %zu bytes, %zu of %zu validators, quorum %u\n", wire->size(),
              qc.Votes.size(), keys.size(), quorum);

  // What a relayer can do to the bytes: flip a bit of the second signature, cut the encoding
  // short, keep one vote and declare threshold 1 (Verify alone would accept that), or change the
  // unsigned tier.
  qor::Bytes tampered = *wire;
  tampered[chain::qcHeaderSize + (chain::qcVoteFixed + bls::kSignatureLen) + chain::qcVoteFixed +
           10] ^= 0x01;
  const qor::Bytes truncated(wire->begin(), wire->end() - 1);
  chain::QuorumCert lone = qc;
  lone.Votes.resize(1);
  lone.Threshold = 1;
  chain::QuorumCert retiered = qc;
  retiered.Tier = chain::Orrin;
  const auto lone_wire = chain::MarshalBinary(&lone);
  const auto retiered_wire = chain::MarshalBinary(&retiered);
  if (!lone_wire) return Fail("encode", lone_wire.error());
  if (!retiered_wire) return Fail("encode", retiered_wire.error());
  if (!chain::Verify(&lone, &*committee, 0)) {
    std::fprintf(stderr, "consumer: Verify refuses the certificate that declares threshold 1\n");
    return 1;
  }

  struct Case {
    const char* name;
    const qor::Bytes& bytes;
    const errors::Sentinel* want;  // null: accepted
  };
  const Case cases[] = {
      {"valid", *wire, nullptr},
      {"tampered", tampered, &chain::ErrQCSigInvalid},
      {"truncated", truncated, &chain::ErrQCSignatureLength},
      {"threshold 1", *lone_wire, &chain::ErrQCBelowRequiredThreshold},
      {"other tier", *retiered_wire, &chain::ErrQCTierNotAccepted},
  };
  int status = 0;
  for (const Case& c : cases) {
    const errors::Status verdict = Judge(c.bytes, *committee, quorum);
    std::printf("%s: %s\n", c.name, verdict ? "ok" : std::string(verdict.error().Text()).c_str());
    bool right = c.want == nullptr ? verdict.has_value() : !verdict && verdict.error().Is(*c.want);
    // A refusal is its own sentinel and none of the others.
    for (const Case& other : cases) {
      if (!verdict && other.want != nullptr && other.want != c.want &&
          verdict.error().Is(*other.want)) {
        right = false;
      }
    }
    if (!right) {
      std::fprintf(stderr, "consumer: %s: want %s\n", c.name,
                   c.want == nullptr ? "ok" : std::string(c.want->Text()).c_str());
      status = 1;
    }
  }
  return status;
}

}  // namespace

int main() { return Run(); }
