// Each call of the C interface beside its C++ twin, in one run: what the boundary costs (argument
// checks, the catch of every exception, the copy of the answer out, the error holder).
//   BM_CApi/VerifyForPolicy/100 and BM_Cpp/VerifyForPolicy/100: a 100-vote certificate judged with
//     a key table against the caller's quorum and tier, on the calling thread alone;
//   BM_CApi/VoteMessage and BM_Cpp/VoteMessage: the 226-byte canonical vote message;
//   BM_CApi/TwoThirdsStakeFloor and BM_Cpp/TwoThirdsStakeFloor.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "pellar/core/cert/fixtures.h"
#include "qor/consensus/config/stake.h"
#include "qor/consensus/engine/chain/cert.h"
#include "qor/consensus/engine/chain/cert_codec.h"
#include "qor/crypto/bls/bls.h"
#include "qor/qor.h"

namespace {

namespace chain = qor::chain;

// n voters' certificate at tier Orrin, the encoding a node receives.
qor::Bytes Wire(std::int64_t n) {
  // The declared threshold equals the number of votes: with n = 100 the certificate carries 100
  // votes and asks for 100.
  const chain::QuorumCert qc = pellar::signedCert(n, static_cast<std::uint32_t>(n), chain::Orrin);
  return *chain::MarshalBinary(&qc);
}

void BM_CppVerifyForPolicy(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  // The certificate goes through its encoding first, so that both twins judge one that came out of
  // the decoder.
  const chain::QuorumCert qc = *chain::UnmarshalBinary(Wire(n));
  const pellar::registry table = pellar::registryFor(n);
  for (auto _ : state) {
    const auto s =
        chain::VerifyForPolicy(&qc, &table, 0, static_cast<std::uint32_t>(n), chain::Orrin);
    if (!s) state.SkipWithError("refused");
  }
  state.SetItemsProcessed(state.iterations() * n);
}
// Name puts the twins under a common suffix, so one filter on VerifyForPolicy runs both.
BENCHMARK(BM_CppVerifyForPolicy)->Name("BM_Cpp/VerifyForPolicy")->Arg(100);

void BM_CApiVerifyForPolicy(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  const qor::Bytes wire = Wire(n);
  // The C table takes two flat arrays matched by position, not pairs. With 48-byte compressed
  // keys, the key of voter 2 starts at byte 96, and its node ID must be third in the other array.
  std::vector<std::uint8_t> nodes, keys;
  for (std::int64_t i = 0; i < n; ++i) {
    const auto node = pellar::node(i);
    const qor::Bytes pk = qor::bls::PublicKeyToCompressedBytes(pellar::CertPublicKey(i));
    nodes.insert(nodes.end(), node.bytes.begin(), node.bytes.end());
    keys.insert(keys.end(), pk.begin(), pk.end());
  }
  qor_cert* cert = nullptr;
  qor_key_table* table = nullptr;
  qor_error* err = qor_error_new();
  // The table is built only if the certificate decodes. After SkipWithError the loop below runs no
  // iterations, so a handle that is still null never reaches the verification.
  if (qor_cert_unmarshal(wire.data(), wire.size(), &cert, err) != QOR_OK ||
      qor_key_table_from_compressed(nodes.data(), keys.data(), static_cast<std::size_t>(n), &table,
                                    err) != QOR_OK) {
    state.SkipWithError(qor_error_text(err, nullptr));
  }
  for (auto _ : state) {
    // The null before err is the context: without one the judging stays on the calling thread, as
    // in the C++ twin.
    if (qor_cert_verify_for_policy(cert, table, 0, static_cast<std::uint32_t>(n), QOR_TIER_ORRIN,
                                   nullptr, err) != QOR_OK) {
      state.SkipWithError(qor_error_text(err, nullptr));
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
  // The handles belong to this function and are released after the loop, outside the timing.
  qor_key_table_free(table);
  qor_cert_free(cert);
  qor_error_free(err);
}
BENCHMARK(BM_CApiVerifyForPolicy)->Name("BM_CApi/VerifyForPolicy")->Arg(100);

qor_vote_position Position() {
  // The empty braces zero the fields that are not set below, such as parent_id, so the message
  // never depends on indeterminate bytes.
  qor_vote_position p{};
  p.height = 72623859790382856;
  p.round = 7;
  for (auto& b : p.chain_id) b = 0xC1;
  for (auto& b : p.block_id) b = 0xB1;
  return p;
}

void BM_CppVoteMessage(benchmark::State& state) {
  // These values have to stay in step with Position(), or the twins would encode different
  // messages.
  chain::VotePosition pos;
  pos.Height = 72623859790382856;
  pos.Round = 7;
  pos.ChainID.bytes.fill(0xC1);
  pos.BlockID.bytes.fill(0xB1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(chain::canonicalVoteMessageFor(pos, true));
  }
}
BENCHMARK(BM_CppVoteMessage)->Name("BM_Cpp/VoteMessage");

void BM_CApiVoteMessage(benchmark::State& state) {
  const qor_vote_position pos = Position();
  // One buffer serves every iteration: the loop pays for writing the message into it, not for
  // allocating it.
  std::uint8_t msg[QOR_VOTE_MESSAGE_SIZE];
  qor_error* err = qor_error_new();
  for (auto _ : state) {
    benchmark::DoNotOptimize(qor_vote_message(&pos, true, msg, err));
    // The status alone does not show that the bytes are used, so the buffer is passed as well.
    benchmark::DoNotOptimize(msg);
  }
  qor_error_free(err);
}
BENCHMARK(BM_CApiVoteMessage)->Name("BM_CApi/VoteMessage");

void BM_CppTwoThirdsStakeFloor(benchmark::State& state) {
  // The largest 64-bit value, for which doubling the total in 64 bits would already wrap.
  std::uint64_t total = 18446744073709551615u;
  for (auto _ : state) {
    // This makes total opaque to the compiler on each pass; otherwise a call with a constant
    // argument could be folded or moved out of the loop.
    benchmark::DoNotOptimize(total);
    benchmark::DoNotOptimize(qor::config::TwoThirdsStakeFloor(total));
  }
}
BENCHMARK(BM_CppTwoThirdsStakeFloor)->Name("BM_Cpp/TwoThirdsStakeFloor");

void BM_CApiTwoThirdsStakeFloor(benchmark::State& state) {
  // The same total as in the C++ twin, so that the difference is the cost of the boundary.
  std::uint64_t total = 18446744073709551615u;
  for (auto _ : state) {
    benchmark::DoNotOptimize(total);
    benchmark::DoNotOptimize(qor_two_thirds_stake_floor(total));
  }
}
BENCHMARK(BM_CApiTwoThirdsStakeFloor)->Name("BM_CApi/TwoThirdsStakeFloor");

}  // namespace
