// Certificate verification with real BLS signatures against the fixture registry, and the cost of
// the whole corpus (every generator and the JSON encoding, without the file writes).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "pellar/cert/fixtures.h"
#include "pellar/corpora.h"
#include "pellar/json.h"

namespace {

void BM_VerifySignedCert(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  const qor::chain::QuorumCert qc =
      pellar::signedCert(n, static_cast<std::uint32_t>(n), qor::chain::Orrin);
  const pellar::registry committee = pellar::registryFor(n);
  for (auto _ : state) {
    const auto result = qor::chain::Verify(&qc, &committee, 0);
    if (!result) state.SkipWithError("certificate refused");
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_VerifySignedCert)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);

void BM_WholeCorpus(benchmark::State& state) {
  for (auto _ : state) {
    for (const pellar::Corpus& corpus : pellar::corpora()) {
      benchmark::DoNotOptimize(pellar::EncodeRows(corpus.generate()));
    }
  }
}
BENCHMARK(BM_WholeCorpus)->Unit(benchmark::kMillisecond);

}  // namespace
