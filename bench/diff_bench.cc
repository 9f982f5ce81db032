// pellar-diff's loop through the reference wrapper (pellar-wrapper, a child process): cases sent
// in batches of 64 while this process computes its own answers, then compared. The cheap
// operations measure the protocol's overhead; the BLS-bound ones sit beside their floor, the same
// cases answered twice in this process (the two answers a comparison needs), with no wrapper.
#include <benchmark/benchmark.h>

#include <csignal>
#include <string_view>
#include <vector>

#include "pellar/cases/ops.h"
#include "pellar/diff/differ.h"
#include "pellar/diff/random_cases.h"
#include "pellar/diff/wrapper_process.h"

namespace {

namespace diff = pellar::diff;

constexpr std::size_t kBatch = diff::kMaxInFlight;

std::vector<diff::DiffCase> Cases(std::initializer_list<std::string_view> names, std::size_t n) {
  std::vector<const pellar::cases::Operation*> ops;
  for (const std::string_view name : names) ops.push_back(pellar::cases::FindOperation(name));
  diff::RandomCases random(1, ops);
  std::vector<diff::DiffCase> cases;
  for (std::size_t i = 0; i < n; ++i) cases.push_back(random.Next());
  return cases;
}

void ThroughWrapper(benchmark::State& state, const std::vector<diff::DiffCase>& cases) {
  std::signal(SIGPIPE, SIG_IGN);
  auto wrapper = diff::WrapperProcess::Start({PELLAR_WRAPPER_BINARY}, {});
  if (!wrapper) return state.SkipWithError("pellar-wrapper did not start");
  diff::Differ differ(*wrapper, diff::ErrorMode::kText);
  if (!differ.Begin()) return state.SkipWithError("pellar-wrapper did not answer");
  std::size_t at = 0;
  for (auto _ : state) {
    const std::span batch(cases.data() + at, kBatch);
    at = (at + kBatch) % cases.size();
    if (!differ.Check(batch)) return state.SkipWithError("pellar-wrapper failed");
  }
  if (!differ.Disagreements().empty()) state.SkipWithError("disagreement");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBatch));
}

void BM_DiffCheapOps(benchmark::State& state) {
  static const auto cases =
      Cases({"two_thirds_stake_floor", "half_stake_floor", "equal_stake_supermajority_threshold",
             "vesk_quorum", "vesk_signer_floor", "alpha_for_k", "vote_message", "node_id_string",
             "node_id_from_string"},
            kBatch * 64);
  ThroughWrapper(state, cases);
}
BENCHMARK(BM_DiffCheapOps)->UseRealTime();

const std::vector<diff::DiffCase>& BlsCases() {
  static const auto cases =
      Cases({"sign", "verify", "batch_verify", "cert_verify", "cert_verify_for_policy",
             "signature_from_bytes", "public_key_from_bytes", "public_key"},
            kBatch * 8);
  return cases;
}

void BM_DiffBlsOps(benchmark::State& state) { ThroughWrapper(state, BlsCases()); }
BENCHMARK(BM_DiffBlsOps)->UseRealTime();

// The floor: each case answered twice, in this process alone.
void BM_DiffBlsFloor(benchmark::State& state) {
  const auto& cases = BlsCases();
  std::size_t at = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < kBatch; ++i, at = (at + 1) % cases.size()) {
      for (int twice = 0; twice < 2; ++twice) {
        benchmark::DoNotOptimize(cases[at].op->Run(cases[at].inputs));
      }
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBatch));
}
BENCHMARK(BM_DiffBlsFloor)->UseRealTime();

}  // namespace
