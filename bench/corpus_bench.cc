// Certificate verification with real BLS signatures against the fixture registry, vote by vote
// and in one batch, beside the same batch check written directly on blst; and the whole corpus
// beside the bare BLS work it cannot avoid. One run of this program gives the ratios.
#include <benchmark/benchmark.h>
#include <blst.h>
#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "pellar/core/cert/fixtures.h"
#include "pellar/core/corpora.h"
#include "pellar/core/vote_messages.h"
#include "pellar/corpus/suites.h"
#include "pellar/json.h"
#include "qor/common/bytes.h"
#include "qor/consensus/engine/chain/cert.h"
#include "qor/consensus/engine/chain/key_table.h"
#include "qor/crypto/bls/workers.h"
#include "qor/errors/error.h"

namespace {

namespace chain = qor::chain;

constexpr std::string_view kDst = "BLS_SIG_BLS12381G2_XMD:SHA-256_SSWU_RO_NUL_";

blst_p2 HashToG2(qor::ByteView msg) {
  blst_p2 hash;
  blst_hash_to_g2(&hash, msg.data(), msg.size(), reinterpret_cast<const byte*>(kDst.data()),
                  kDst.size(), nullptr, 0);
  return hash;
}

// The least of a benchmark's repetitions, beside their mean and median: on a shared machine the
// least is the run that lost the least to others.
double Least(const std::vector<double>& v) { return *std::ranges::min_element(v); }

void VerifyCert(benchmark::State& state, bool batch) {
  const std::int64_t n = state.range(0);
  const pellar::FixtureRun run;
  const chain::QuorumCert qc = pellar::signedCert(n, static_cast<std::uint32_t>(n), chain::Orrin);
  const pellar::registry committee = pellar::registryFor(n);
  const pellar::OneByOne plain(committee);
  const chain::VoteVerifier* verifier =
      batch ? &committee : static_cast<const chain::VoteVerifier*>(&plain);
  for (auto _ : state) {
    if (!chain::Verify(&qc, verifier, 0)) state.SkipWithError("certificate refused");
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_VerifyCertPerVote(benchmark::State& state) { VerifyCert(state, false); }
void BM_VerifyCertBatch(benchmark::State& state) { VerifyCert(state, true); }
BENCHMARK(BM_VerifyCertPerVote)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Arg(100)
    ->Arg(1000)
    ->ComputeStatistics("min", Least)
    ->Unit(benchmark::kMillisecond);
// The batch decodes signatures on several threads: wall time is its latency, and the CPU column
// counts every thread.
BENCHMARK(BM_VerifyCertBatch)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Arg(100)
    ->Arg(1000)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->ComputeStatistics("min", Least)
    ->Unit(benchmark::kMillisecond);

// One certificate on the caller's workers of THREADS threads, made once (1 starts none): wall
// time, and the CPU of every thread.
void BM_VerifyOnContext(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  const pellar::FixtureRun run;
  const chain::QuorumCert qc = pellar::signedCert(n, static_cast<std::uint32_t>(n), chain::Orrin);
  const pellar::registry committee = pellar::registryFor(n);
  qor::bls::Workers workers(static_cast<unsigned>(state.range(1)));
  const chain::KeyTableOnWorkers verifier(committee, &workers);
  for (auto _ : state) {
    if (!chain::Verify(&qc, &verifier, 0)) state.SkipWithError("certificate refused");
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_VerifyOnContext)
    ->ArgsProduct({{1, 4, 8, 16, 100, 1000}, {1, 2, 4}})
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->ComputeStatistics("min", Least)
    ->Unit(benchmark::kMillisecond);

// CERTS certificates of VOTES votes each, one a height, judged at once on workers of THREADS
// threads: one item a certificate, wall time, and the CPU of every thread. The voters' secret keys
// are 1 to VOTES, so that voter i's signature of a message is i times its hash, one addition more
// than voter i - 1's: signing 100000 votes would take longer than judging them. Each
// certificate's message is hashed in the judging, as any other.
struct Chain {
  std::vector<chain::QuorumCert> certs;
  qor::chain::KeyTable committee;
};

const Chain& ChainOf(std::int64_t certs, std::int64_t votes) {
  static std::map<std::pair<std::int64_t, std::int64_t>, Chain> chains;
  const auto key = std::make_pair(certs, votes);
  if (const auto it = chains.find(key); it != chains.end()) return it->second;
  std::vector<std::pair<qor::ids::NodeID, qor::Bytes>> keys;
  blst_p1 pk{};
  for (std::int64_t i = 0; i < votes; ++i) {
    blst_p1_add_or_double_affine(&pk, &pk, blst_p1_affine_generator());
    qor::Bytes compressed(48);
    blst_p1_compress(compressed.data(), &pk);
    keys.emplace_back(pellar::node(i), std::move(compressed));
  }
  auto committee = chain::KeyTable::FromCompressed(keys);
  if (!committee) std::abort();
  Chain c{{}, *std::move(committee)};
  for (std::int64_t h = 0; h < certs; ++h) {
    chain::QuorumCert qc = pellar::signedCert(0, static_cast<std::uint32_t>(votes), chain::Orrin);
    qc.Position.Height += static_cast<std::uint64_t>(h);
    const blst_p2 hash = HashToG2(chain::CanonicalVoteMessage(qc.Position));
    blst_p2 sig{};
    for (std::int64_t i = 0; i < votes; ++i) {
      blst_p2_add_or_double(&sig, &sig, &hash);
      qor::Bytes compressed(96);
      blst_p2_compress(compressed.data(), &sig);
      qc.Votes.push_back({pellar::node(i), true, std::move(compressed)});
    }
    c.certs.push_back(std::move(qc));
  }
  return chains.emplace(key, std::move(c)).first->second;
}

void BM_VerifyMany(benchmark::State& state) {
  const Chain& c = ChainOf(state.range(0), state.range(1));
  std::vector<const chain::QuorumCert*> certs;
  for (const chain::QuorumCert& qc : c.certs) certs.push_back(&qc);
  qor::bls::Workers workers(static_cast<unsigned>(state.range(2)));
  for (auto _ : state) {
    const std::vector<qor::errors::Status> verdicts = chain::VerifyManyForPolicy(
        certs, c.committee, 0, static_cast<std::uint32_t>(state.range(1)), chain::Orrin, &workers);
    if (!std::ranges::all_of(verdicts, [](const auto& v) { return v.has_value(); })) {
      state.SkipWithError("certificate refused");
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VerifyMany)
    ->ArgsProduct({{1000}, {16, 100}, {1, 2}})
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->ComputeStatistics("min", Least)
    ->Unit(benchmark::kMillisecond);

// Bare blst from here on.

// The same-message batch check over compressed signatures and decoded public keys: hash once,
// decompress and subgroup-check each signature, fresh non-zero 64-bit scalars, one multi-scalar
// multiplication on each side, two Miller loops and one final exponentiation.
bool BlstBatchCheck(qor::ByteView msg, const std::vector<blst_p1_affine>& pks,
                    const std::vector<qor::Bytes>& sigs) {
  const std::size_t n = pks.size();
  blst_p2_affine hash;
  const blst_p2 projective = HashToG2(msg);
  blst_p2_to_affine(&hash, &projective);
  std::vector<blst_p2_affine> points(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (blst_p2_uncompress(&points[i], sigs[i].data()) != BLST_SUCCESS ||
        !blst_p2_affine_in_g2(&points[i])) {
      return false;
    }
  }
  std::vector<std::uint64_t> scalars(n);
  if (getrandom(scalars.data(), n * 8, 0) != static_cast<ssize_t>(n * 8)) return false;
  for (std::uint64_t& r : scalars) r |= 1;  // non-zero
  std::vector<limb_t> scratch(std::max(blst_p1s_mult_pippenger_scratch_sizeof(n),
                                       blst_p2s_mult_pippenger_scratch_sizeof(n)) /
                                  sizeof(limb_t) +
                              1);
  blst_p1_affine key_sum;
  blst_p2_affine sig_sum;
  if (n == 1) {
    key_sum = pks[0];
    sig_sum = points[0];
  } else {
    const blst_p1_affine* key_points[] = {pks.data(), nullptr};
    const blst_p2_affine* sig_points[] = {points.data(), nullptr};
    const byte* scalar_bytes[] = {reinterpret_cast<const byte*>(scalars.data()), nullptr};
    blst_p1 k;
    blst_p2 s;
    blst_p1s_mult_pippenger(&k, key_points, n, scalar_bytes, 64, scratch.data());
    blst_p2s_mult_pippenger(&s, sig_points, n, scalar_bytes, 64, scratch.data());
    blst_p1_to_affine(&key_sum, &k);
    blst_p2_to_affine(&sig_sum, &s);
  }
  blst_fp12 lhs, rhs;
  blst_miller_loop(&lhs, &hash, &key_sum);
  blst_miller_loop(&rhs, &sig_sum, blst_p1_affine_generator());
  return blst_fp12_finalverify(&lhs, &rhs);
}

std::vector<blst_p1_affine> DecodedKeys(std::int64_t n) {
  std::vector<blst_p1_affine> pks(static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i) {
    blst_p1_uncompress(&pks[static_cast<std::size_t>(i)],
                       qor::bls::PublicKeyToCompressedBytes(pellar::CertPublicKey(i)).data());
  }
  return pks;
}

void BM_BlstBatchFloor(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  const pellar::FixtureRun run;
  const chain::QuorumCert qc = pellar::signedCert(n, static_cast<std::uint32_t>(n), chain::Orrin);
  const qor::Bytes msg = chain::CanonicalVoteMessage(qc.Position);
  std::vector<qor::Bytes> sigs;
  for (const chain::SignedVote& v : qc.Votes) sigs.push_back(v.Signature);
  const std::vector<blst_p1_affine> pks = DecodedKeys(n);
  for (auto _ : state) {
    if (!BlstBatchCheck(msg, pks, sigs)) state.SkipWithError("batch refused");
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_BlstBatchFloor)
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->Arg(16)
    ->Arg(100)
    ->Arg(1000)
    ->ComputeStatistics("min", Least)
    ->Unit(benchmark::kMillisecond);

void BM_WholeCorpus(benchmark::State& state) {
  for (auto _ : state) {
    const pellar::FixtureRun run;  // one corpus run: its caches start empty
    for (const pellar::Corpus& corpus : pellar::Corpora()) {
      benchmark::DoNotOptimize(pellar::EncodeRows(corpus.generate()));
    }
  }
}
BENCHMARK(BM_WholeCorpus)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->ComputeStatistics("min", Least)
    ->Unit(benchmark::kMillisecond);

// `pellar -suite extended` in process: every file of the catalogue, encoded, and the manifest.
void BM_ExtendedCorpus(benchmark::State& state) {
  for (auto _ : state) {
    const pellar::FixtureRun run;
    const auto encode = [](std::string_view, const std::vector<pellar::Row>& rows) {
      benchmark::DoNotOptimize(pellar::EncodeRows(rows));
      return qor::errors::Status{};
    };
    (void)pellar::GenerateSuite(pellar::Suite::kExtended, encode);
  }
}
BENCHMARK(BM_ExtendedCorpus)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->ComputeStatistics("min", Least)
    ->Unit(benchmark::kMillisecond);

// The BLS work of a corpus run that no implementation can avoid, on bare blst: a key and public
// key for each of the 100 distinct fixture voters and the 3 vote-signature keys, one hash for
// each of the 3 distinct messages, one signature for each of the 104 distinct (voter, message)
// pairs, and one same-message batch check for each of the 20 judged certificates (1, 4, 21, 41
// and 4 votes, then 15 of the 4-vote base certificate).
void BM_CorpusFloor(benchmark::State& state) {
  qor::chain::VotePosition vote_pos = pellar::FullPosition();
  vote_pos.Height = 42;
  vote_pos.Round = 1;
  const qor::Bytes vote_msg = chain::CanonicalVoteMessage(vote_pos);
  const qor::Bytes cert_msg = chain::CanonicalVoteMessage(pellar::certPosition());
  qor::chain::VotePosition other_pos = pellar::certPosition();
  other_pos.Height += 1;
  const qor::Bytes other_msg = chain::CanonicalVoteMessage(other_pos);
  constexpr std::size_t kVoters = 100;
  constexpr std::int64_t kJudged[] = {1, 4, 21, 41, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};

  for (auto _ : state) {
    blst_p2 hashes[3] = {HashToG2(vote_msg), HashToG2(cert_msg), HashToG2(other_msg)};
    // The three raw vote-signature keys.
    for (unsigned i = 0; i < 3; ++i) {
      std::array<byte, 32> raw{};
      raw[0] = static_cast<byte>(i + 1);
      raw[31] = 0x5c;
      blst_scalar sk;
      blst_scalar_from_bendian(&sk, raw.data());
      blst_p1_affine pk;
      blst_p2_affine sig;
      blst_sk_to_pk2_in_g1(nullptr, &pk, &sk);
      blst_sign_pk2_in_g1(nullptr, &sig, &hashes[0], &sk);
      benchmark::DoNotOptimize(pk);
      benchmark::DoNotOptimize(sig);
    }
    std::vector<blst_p1_affine> pks(kVoters);
    std::vector<qor::Bytes> sigs(kVoters, qor::Bytes(96));
    for (std::size_t i = 0; i < kVoters; ++i) {
      std::array<byte, 32> ikm{};
      ikm[0] = 'p';
      ikm[31] = static_cast<byte>(i);
      blst_scalar sk;
      blst_keygen(&sk, ikm.data(), ikm.size(), nullptr, 0);
      blst_sk_to_pk2_in_g1(nullptr, &pks[i], &sk);
      blst_p2_affine sig;
      blst_sign_pk2_in_g1(nullptr, &sig, &hashes[1], &sk);
      blst_p2_affine_compress(sigs[i].data(), &sig);
      if (i == 1) {
        blst_sign_pk2_in_g1(nullptr, &sig, &hashes[2], &sk);
        benchmark::DoNotOptimize(sig);
      }
    }
    for (const std::int64_t n : kJudged) {
      const std::vector<blst_p1_affine> committee(pks.begin(), pks.begin() + n);
      const std::vector<qor::Bytes> votes(sigs.begin(), sigs.begin() + n);
      if (!BlstBatchCheck(cert_msg, committee, votes)) state.SkipWithError("batch refused");
    }
  }
}
BENCHMARK(BM_CorpusFloor)->ComputeStatistics("min", Least)->Unit(benchmark::kMillisecond);

}  // namespace
