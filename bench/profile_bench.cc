/*
 * Times the hash of a chain security profile as a whole, then structural validation and the sponge
 * by themselves. All three use the same built-in profile, so the parts can be set against the
 * whole.
 */
#include <benchmark/benchmark.h>

#include "qor/consensus/config/profiles.h"
#include "qor/consensus/config/security_profile_internal.h"
#include "qor/crypto/sp800185/sp800185.h"

namespace {

using qor::config::ChainSecurityProfile;

// The whole operation: validation, the 30-element tuple, and TupleHash256.
void BM_ComputeHash(benchmark::State& state) {
  const ChainSecurityProfile p = (*qor::config::Builtins())->strictPQProfile;
  for (auto _ : state) {
    benchmark::DoNotOptimize(qor::config::ComputeHash(&p));
  }
}
BENCHMARK(BM_ComputeHash);

void BM_ValidateStructural(benchmark::State& state) {
  const ChainSecurityProfile p = (*qor::config::Builtins())->strictPQProfile;
  for (auto _ : state) {
    benchmark::DoNotOptimize(qor::config::validateStructural(&p));
  }
}
BENCHMARK(BM_ValidateStructural);

// The sponge alone over STRICT's 138-byte message.
void BM_ProfileCSHAKE256(benchmark::State& state) {
  const ChainSecurityProfile p = (*qor::config::Builtins())->strictPQProfile;
  // The message is built before the loop, which leaves tuple encoding out of the figure. TupleHash
  // encodes the output length into its message, so this 48 must match the one given to CSHAKE256.
  const qor::Bytes message = qor::sp800185::TupleHashMessage(qor::config::ProfileHashTuple(p), 48);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        qor::sp800185::CSHAKE256(message, 48, "TupleHash", qor::config::kProfileHashCustomization));
  }
}
BENCHMARK(BM_ProfileCSHAKE256);

}  // namespace
