// What a node does with the qor library: three voters derive their BLS keys from seeds and sign
// the canonical vote message of a position; the certificate of their votes is encoded, decoded
// as a node receiving it would, and verified against the committee's public keys. Uses only the
// installed qor headers. Prints one verdict per certificate; exits 1 if a verdict is not the
// expected one.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "qor/common/bytes.h"
#include "qor/consensus/engine/chain/cert.h"
#include "qor/consensus/engine/chain/cert_codec.h"
#include "qor/consensus/engine/chain/finality.h"
#include "qor/crypto/bls/bls.h"
#include "qor/crypto/hash/hash.h"
#include "qor/errors/error.h"
#include "qor/ids/id.h"

namespace {

namespace bls = qor::bls;
namespace chain = qor::chain;

// The committee: each voter's public key, by node ID. Any failure is a refusal of the vote.
class Committee final : public chain::VoteVerifier {
 public:
  void Add(qor::ids::NodeID voter, bls::PublicKey key) { keys_.emplace(voter, std::move(key)); }

  bool VerifyVote(qor::ids::NodeID voter, qor::ByteView msg, qor::ByteView sig,
                  std::uint64_t /*epochHeight*/) const override {
    const auto key = keys_.find(voter);
    if (key == keys_.end()) return false;
    const auto signature = bls::SignatureFromBytes(sig);
    return signature && bls::Verify(key->second, *signature, msg);
  }

 private:
  std::map<qor::ids::NodeID, bls::PublicKey> keys_;
};

// This example's node ID: the first 20 bytes of the SHA-256 of the compressed public key.
qor::ids::NodeID NodeIDOf(const bls::PublicKey& key) {
  const qor::hash::Hash256 digest =
      qor::hash::ComputeHash256Array(bls::PublicKeyToCompressedBytes(key));
  qor::ids::NodeID id;
  std::copy_n(digest.begin(), id.bytes.size(), id.bytes.begin());
  return id;
}

qor::ids::ID Filled(std::uint8_t b) {
  qor::ids::ID id;
  id.bytes.fill(b);
  return id;
}

// Decodes `wire` and verifies the certificate: "ok", or the refusal's text.
std::string Verdict(qor::ByteView wire, const Committee& committee) {
  const auto qc = chain::UnmarshalBinary(wire);
  if (!qc) return std::string(qc.error().Text());
  const auto verified = chain::Verify(&*qc, &committee, 0);
  return verified ? "ok" : std::string(verified.error().Text());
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

  chain::QuorumCert qc;
  qc.Version = chain::QuorumCertVersion;
  qc.Type = chain::QCFinality;
  qc.Tier = chain::Orrin;
  qc.Position = pos;
  qc.Threshold = 3;
  Committee committee;
  for (std::uint8_t voter = 1; voter <= 3; ++voter) {
    const qor::Bytes seed(32, voter);
    const auto key = bls::SecretKeyFromSeed(seed);
    if (!key) {
      std::fprintf(stderr, "consumer: %s\n", std::string(key.error().Text()).c_str());
      return 1;
    }
    const auto sig = key->Sign(msg);
    if (!sig) {
      std::fprintf(stderr, "consumer: %s\n", std::string(sig.error().Text()).c_str());
      return 1;
    }
    const bls::PublicKey pub = key->PublicKey();
    const qor::ids::NodeID id = NodeIDOf(pub);
    committee.Add(id, pub);
    qc.Votes.push_back({id, true, bls::SignatureToBytes(*sig)});
  }
  std::sort(
      qc.Votes.begin(), qc.Votes.end(),
      [](const chain::SignedVote& a, const chain::SignedVote& b) { return a.NodeID < b.NodeID; });

  const auto wire = chain::MarshalBinary(&qc);
  if (!wire) {
    std::fprintf(stderr, "consumer: %s\n", std::string(wire.error().Text()).c_str());
    return 1;
  }
  std::printf("certificate: %zu bytes, %zu votes\n", wire->size(), qc.Votes.size());

  // The second vote's signature with one bit flipped, and the encoding cut short by one byte.
  qor::Bytes tampered = *wire;
  tampered[chain::qcHeaderSize + (chain::qcVoteFixed + bls::SignatureLen) + chain::qcVoteFixed +
           10] ^= 0x01;
  const qor::Bytes truncated(wire->begin(), wire->end() - 1);
  const std::string want[] = {
      "ok",
      std::string(chain::ErrQCSigInvalid.Text()) + ": vote 1 voter " + qc.Votes[1].NodeID.String(),
      std::string(chain::ErrQCSignatureLength.Text()) +
          ": vote 2 at offset 543: length 96, 95 bytes left",
  };
  const std::pair<const char*, const qor::Bytes*> cases[] = {
      {"valid", &*wire}, {"tampered", &tampered}, {"truncated", &truncated}};
  int status = 0;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string got = Verdict(*cases[i].second, committee);
    std::printf("%s: %s\n", cases[i].first, got.c_str());
    if (got != want[i]) {
      std::fprintf(stderr, "consumer: %s: want %s\n", cases[i].first, want[i].c_str());
      status = 1;
    }
  }
  return status;
}

}  // namespace

int main() { return Run(); }
