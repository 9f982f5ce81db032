// Quorum certificate verification and encoding without signature cryptography: a verifier that
// accepts every vote measures what Verify itself costs per certificate and per vote.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "qor/common/bytes.h"
#include "qor/consensus/engine/chain/cert.h"
#include "qor/consensus/engine/chain/cert_codec.h"

namespace {

using qor::chain::QuorumCert;

class AcceptAll final : public qor::chain::VoteVerifier {
 public:
  bool VerifyVote(qor::ids::NodeID, qor::ByteView, qor::ByteView, std::uint64_t) const override {
    return true;
  }
};

// n accept votes by increasing node IDs, 96-byte signatures, threshold n.
QuorumCert Cert(std::int64_t n) {
  QuorumCert qc;
  qc.Version = qor::chain::QuorumCertVersion;
  qc.Type = qor::chain::QCFinality;
  qc.Tier = qor::chain::Orrin;
  qc.Position.ChainID.bytes.fill(0xC1);
  qc.Position.Height = 72623859790382856;
  qc.Threshold = static_cast<std::uint32_t>(n);
  for (std::int64_t i = 0; i < n; ++i) {
    qor::ids::NodeID node;
    qor::PutBigEndian(node.bytes.data(), static_cast<std::uint64_t>(i + 1));
    qc.Votes.push_back({node, true, qor::Bytes(96, 0x5A)});
  }
  return qc;
}

void BM_VerifyAcceptAll(benchmark::State& state) {
  const QuorumCert qc = Cert(state.range(0));
  const AcceptAll verifier;
  for (auto _ : state) {
    benchmark::DoNotOptimize(qor::chain::Verify(&qc, &verifier, 0));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VerifyAcceptAll)->Arg(1)->Arg(4)->Arg(16)->Arg(100)->Arg(1000);

void BM_MarshalBinary(benchmark::State& state) {
  const QuorumCert qc = Cert(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(qor::chain::MarshalBinary(&qc));
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(qor::chain::MarshalBinary(&qc)->size()));
}
BENCHMARK(BM_MarshalBinary)->Arg(100);

}  // namespace
