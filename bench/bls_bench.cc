/*
 * Times the BLS operations one at a time: deriving keys, signing, verifying, and decoding
 * signatures and compressed public keys. Each benchmark builds its fixed inputs before the timed
 * loop, so a figure covers one call alone. DoNotOptimize keeps the compiler from dropping results
 * that nothing reads.
 */
#include <benchmark/benchmark.h>

#include "qor/common/bytes.h"
#include "qor/crypto/bls/bls.h"

namespace {

namespace bls = qor::bls;

// A 226-byte message, the size of a canonical vote message.
const qor::Bytes kMessage(226, 0x5a);

// The result is dereferenced without a check, so the seed has to stay one that SecretKeyFromSeed
// accepts.
bls::SecretKey Key() { return *bls::SecretKeyFromSeed(qor::Bytes(32, 0x42)); }

void BM_SecretKeyFromSeed(benchmark::State& state) {
  const qor::Bytes seed(32, 0x42);
  for (auto _ : state) benchmark::DoNotOptimize(bls::SecretKeyFromSeed(seed));
}
BENCHMARK(BM_SecretKeyFromSeed);

void BM_PublicKey(benchmark::State& state) {
  const bls::SecretKey sk = Key();
  for (auto _ : state) benchmark::DoNotOptimize(sk.PublicKey());
}
BENCHMARK(BM_PublicKey);

void BM_Sign(benchmark::State& state) {
  const bls::SecretKey sk = Key();
  for (auto _ : state) benchmark::DoNotOptimize(bls::Sign(sk, kMessage));
}
BENCHMARK(BM_Sign);

void BM_Verify(benchmark::State& state) {
  const bls::SecretKey sk = Key();
  const bls::PublicKey pk = sk.PublicKey();
  const bls::Signature sig = bls::Sign(sk, kMessage);
  for (auto _ : state) benchmark::DoNotOptimize(bls::Verify(pk, sig, kMessage));
}
BENCHMARK(BM_Verify);

void BM_SignatureFromBytes(benchmark::State& state) {
  // Encoding a real signature gives the decoder well-formed input, so the loop does not time an
  // early refusal.
  const qor::Bytes bytes = bls::SignatureToBytes(bls::Sign(Key(), kMessage));
  for (auto _ : state) benchmark::DoNotOptimize(bls::SignatureFromBytes(bytes));
}
BENCHMARK(BM_SignatureFromBytes);

void BM_PublicKeyFromCompressedBytes(benchmark::State& state) {
  const qor::Bytes bytes = bls::PublicKeyToCompressedBytes(Key().PublicKey());
  for (auto _ : state) benchmark::DoNotOptimize(bls::PublicKeyFromCompressedBytes(bytes));
}
BENCHMARK(BM_PublicKeyFromCompressedBytes);

}  // namespace
