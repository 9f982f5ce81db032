/*
 * Times the building of the canonical vote message from one fixed position, filled in before the
 * loop.
 */
#include <benchmark/benchmark.h>

#include "qor/consensus/engine/chain/cert.h"

namespace {

void BM_CanonicalVoteMessage(benchmark::State& state) {
  qor::chain::VotePosition pos;
  pos.Height = 42;
  pos.BlockID.bytes.fill(0xB1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(qor::chain::CanonicalVoteMessage(pos));
  }
}
BENCHMARK(BM_CanonicalVoteMessage);

}  // namespace
