/*
 * Times both directions between a node ID and its text, on one fixed ID.
 */
#include <benchmark/benchmark.h>

#include "qor/ids/id.h"

namespace {

qor::ids::NodeID Node() {
  qor::ids::NodeID n;
  // The cast keeps the low byte: i = 2 gives 0x122 + 7 = 0x129, stored as 0x29.
  for (std::size_t i = 0; i < n.bytes.size(); ++i)
    n.bytes[i] = static_cast<std::uint8_t>(0x91 * i + 7);
  return n;
}

void BM_NodeIDString(benchmark::State& state) {
  const qor::ids::NodeID n = Node();
  for (auto _ : state) benchmark::DoNotOptimize(n.String());
}
BENCHMARK(BM_NodeIDString);

void BM_NodeIDFromString(benchmark::State& state) {
  const std::string text = Node().String();
  for (auto _ : state) benchmark::DoNotOptimize(qor::ids::NodeIDFromString(text));
}
BENCHMARK(BM_NodeIDFromString);

}  // namespace
