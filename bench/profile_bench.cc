#include <benchmark/benchmark.h>

#include "consensus/config/profile_hash.h"
#include "consensus/config/profiles.h"

namespace {

using qor::config::ChainSecurityProfile;

// The whole operation: validation, the 30-element tuple, and TupleHash256.
void BM_ComputeHash(benchmark::State& state) {
  const ChainSecurityProfile p = qor::config::detail::builtinRecords().strictPQProfile;
  for (auto _ : state) {
    benchmark::DoNotOptimize(qor::config::ComputeHash(&p));
  }
}
BENCHMARK(BM_ComputeHash);

void BM_ValidateStructural(benchmark::State& state) {
  const ChainSecurityProfile p = qor::config::detail::builtinRecords().strictPQProfile;
  for (auto _ : state) {
    benchmark::DoNotOptimize(qor::config::validateStructural(&p));
  }
}
BENCHMARK(BM_ValidateStructural);

// The sponge alone over STRICT's 138-byte message.
void BM_ProfileCSHAKE256(benchmark::State& state) {
  const ChainSecurityProfile p = qor::config::detail::builtinRecords().strictPQProfile;
  const qor::Bytes message = qor::config::tupleHashMessage(qor::config::profileHashTuple(p), 48);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        qor::config::cSHAKE256(message, 48, "TupleHash", qor::config::kProfileHashCustomization));
  }
}
BENCHMARK(BM_ProfileCSHAKE256);

}  // namespace
