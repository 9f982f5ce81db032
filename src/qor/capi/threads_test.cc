// The C interface from several threads at once: one key table and one context shared by every
// thread, each thread with its own error holder, every verdict as on one thread.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "qor/qor.h"

namespace {

// Checks that verification gives the same answers when threads share its inputs. A fixture builds
// one good and one bad certificate with a key table and a context, and a single-threaded run
// records the expected refusal text. Four threads then repeat single and batch verification,
// counting mismatches in their own slots, which are checked after the join.
constexpr int kVoters = 8;

// A certificate of kVoters accept votes over one position, its committee's key table, and a
// second certificate whose last signature is another voter's.
struct Fixture {
  Fixture() {
    qor_cert_header header{};
    header.version = QOR_QC_VERSION;
    header.qc_type = QOR_QC_FINALITY;
    header.tier = QOR_TIER_ORRIN;
    header.threshold = kVoters;
    header.position.height = 77;
    std::uint8_t msg[QOR_VOTE_MESSAGE_SIZE];
    // Both certificates are built from this header, so one message serves for the votes of both.
    EXPECT_EQ(qor_vote_message(&header.position, true, msg, nullptr), QOR_OK);
    EXPECT_EQ(qor_cert_new(&header, &good, nullptr), QOR_OK);
    EXPECT_EQ(qor_cert_new(&header, &bad, nullptr), QOR_OK);
    std::uint8_t nodes[kVoters][QOR_NODE_ID_SIZE] = {};
    std::uint8_t sks[kVoters][QOR_SECRET_KEY_SIZE] = {};
    std::uint8_t sigs[kVoters][QOR_SIGNATURE_SIZE] = {};
    for (int i = 0; i < kVoters; ++i) {
      std::uint8_t seed[32];
      // Seeds run from 0x40 to 0x47, giving each voter a different key that is the same on every
      // run.
      std::memset(seed, 0x40 + i, sizeof seed);
      // Last bytes 1 to 8 make the node IDs distinct and ascending in the order the votes are
      // added.
      nodes[i][19] = static_cast<std::uint8_t>(i + 1);
      EXPECT_EQ(qor_secret_key_from_seed(seed, sizeof seed, sks[i], nullptr), QOR_OK);
      EXPECT_EQ(qor_sign(sks[i], msg, sizeof msg, sigs[i], nullptr), QOR_OK);
    }
    for (int i = 0; i < kVoters; ++i) {
      EXPECT_EQ(qor_cert_add_vote(good, nodes[i], true, sigs[i], QOR_SIGNATURE_SIZE, nullptr),
                QOR_OK);
      // For i = 7 the signer is voter 0, so the last vote carries a genuine signature over the
      // right message made with the wrong key. Only checking it against voter 7's key can expose
      // it.
      const int signer = i == kVoters - 1 ? 0 : i;
      EXPECT_EQ(qor_cert_add_vote(bad, nodes[i], true, sigs[signer], QOR_SIGNATURE_SIZE, nullptr),
                QOR_OK);
    }
    EXPECT_EQ(qor_key_table_from_secret_keys(&nodes[0][0], &sks[0][0], kVoters, &table, nullptr),
              QOR_OK);
    EXPECT_EQ(qor_context_new(3, &ctx, nullptr), QOR_OK);
  }
  ~Fixture() {
    qor_context_free(ctx);
    qor_key_table_free(table);
    qor_cert_free(bad);
    qor_cert_free(good);
  }
  qor_cert* good = nullptr;
  qor_cert* bad = nullptr;
  qor_key_table* table = nullptr;
  qor_context* ctx = nullptr;
};

TEST(CApiThreadsTest, SharedKeyTableAndContextGiveEveryThreadTheSameVerdicts) {
  const Fixture f;
  qor_error* alone = qor_error_new();
  ASSERT_EQ(qor_cert_verify_for_policy(f.bad, f.table, 0, kVoters, QOR_TIER_ORRIN, nullptr, alone),
            QOR_ERR_QC_SIG_INVALID);
  // Copied into a string because the text belongs to the holder, which is freed on the next line.
  const std::string refusal = qor_error_text(alone, nullptr);
  qor_error_free(alone);

  std::vector<std::thread> threads;
  std::array<int, 4> wrong{};
  for (std::size_t t = 0; t < wrong.size(); ++t) {
    threads.emplace_back([&, t] {
      qor_error* err = qor_error_new();
      for (int round = 0; round < 3; ++round) {
        // Threads 0 and 2 use the shared context at the same time, while 1 and 3 verify without
        // one; the verdicts must not depend on which.
        qor_context* ctx = t % 2 == 0 ? f.ctx : nullptr;
        if (qor_cert_verify_for_policy(f.good, f.table, 0, kVoters, QOR_TIER_ORRIN, ctx, err) !=
            QOR_OK)
          ++wrong[t];
        if (qor_cert_verify_for_policy(f.bad, f.table, 0, kVoters, QOR_TIER_ORRIN, ctx, err) !=
                QOR_ERR_QC_SIG_INVALID ||
            qor_error_text(err, nullptr) != refusal)
          ++wrong[t];
        const qor_cert* certs[] = {f.good, f.bad};
        qor_status statuses[2] = {};
        // The batch call itself returns QOR_OK although one certificate is refused; the verdicts
        // are in `statuses`, in the order of `certs`.
        if (qor_cert_verify_many(certs, 2, f.table, 0, kVoters, QOR_TIER_ORRIN, ctx, statuses,
                                 nullptr, err) != QOR_OK ||
            statuses[0] != QOR_OK || statuses[1] != QOR_ERR_QC_SIG_INVALID)
          ++wrong[t];
      }
      qor_error_free(err);
    });
  }
  // Joining first makes the plain int counters readable without atomics, and keeps the fixture
  // alive until no thread uses it.
  for (std::thread& t : threads) t.join();
  for (std::size_t t = 0; t < wrong.size(); ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

}  // namespace
