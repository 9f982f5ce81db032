// The caller's workers: their threads start when they are made and never in a call, a thread
// that cannot start leaves its work to the calling thread, and several callers share them.
#include "qor/crypto/bls/workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <new>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "qor/crypto/bls/bls.h"
#include "qor/crypto/bls/bls_internal.h"
#include "testing/bytes.h"

namespace qor::bls {
namespace {

using qor::testing::FromText;

std::atomic<int> starts{0};

std::jthread CountedStart(std::function<void()> work) {
  ++starts;
  return StartStdThread(std::move(work));
}

std::jthread NoStart(std::function<void()>) {
  throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

std::jthread EveryOtherStart(std::function<void()> work) {
  if (starts++ % 2 == 1) throw std::bad_alloc();
  return StartStdThread(std::move(work));
}

// The threads of this process, by their IDs.
std::set<std::string> Tasks() {
  std::set<std::string> tasks;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    tasks.insert(entry.path().filename());
  }
  return tasks;
}

// Sixteen signatures of one message, and the same with entry 9's signature replaced.
struct Fixture {
  Bytes msg = FromText("vote");
  std::vector<PublicKey> keys;
  std::vector<Bytes> sigs;
  std::vector<KeyedSignatureBytes> valid, broken;

  Fixture() {
    for (std::uint8_t i = 0; i < 16; ++i) {
      const SecretKey sk = *SecretKeyFromSeed(Bytes(32, static_cast<std::uint8_t>(0x60 + i)));
      keys.push_back(sk.PublicKey());
      sigs.push_back(SignatureToBytes(Sign(sk, msg)));
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
      valid.push_back({keys[i], sigs[i]});
      broken.push_back({keys[i], sigs[i == 9 ? 8 : i]});
    }
  }

  // One batch valid, one broken, and both in one call.
  void ExpectAnswers(Workers* workers) const {
    EXPECT_EQ(FirstInvalidSignature(valid, msg, workers), 16u);
    EXPECT_EQ(FirstInvalidSignature(broken, msg, workers), 9u);
    const MessageBatch both[] = {{msg, valid}, {msg, broken}, {msg, valid}};
    EXPECT_EQ(FirstInvalidSignatures(both, workers), (std::vector<std::size_t>{16, 9, 16}));
  }
};

TEST(WorkersTest, ThreadsStartWhenMadeAndNeverInACall) {
  const Fixture f;
  for (const unsigned threads : {0u, 1u, 2u, 4u}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    starts = 0;
    const std::set<std::string> before = Tasks();
    Workers workers = Access::MakeWorkers(threads, CountedStart);
    const int started = threads > 1 ? static_cast<int>(threads) - 1 : 0;
    EXPECT_EQ(starts, started);
    EXPECT_EQ(workers.Threads(), std::max(threads, 1u));
    const std::set<std::string> made = Tasks();
    EXPECT_GE(made.size(), before.size() + static_cast<std::size_t>(started));
    f.ExpectAnswers(&workers);
    EXPECT_EQ(starts, started);
    EXPECT_EQ(Tasks(), made);  // the same threads, none started, none ended
  }
}

TEST(WorkersTest, AThreadThatCannotStartLeavesItsWorkToTheCallingThread) {
  const Fixture f;
  starts = 0;
  Workers none = Access::MakeWorkers(4, NoStart);
  EXPECT_EQ(none.Threads(), 1u);
  f.ExpectAnswers(&none);

  starts = 0;
  Workers some = Access::MakeWorkers(4, EveryOtherStart);  // the second of three fails
  EXPECT_EQ(some.Threads(), 3u);
  f.ExpectAnswers(&some);
}

TEST(WorkersTest, SeveralCallersShareOneWorkers) {
  const Fixture f;
  Workers workers(2);
  // Every task of every call runs exactly once, whichever thread takes it.
  WorkerPool& pool = *Access::Get(&workers);
  std::atomic<int> wrong{0};
  std::vector<std::jthread> callers;
  for (int c = 0; c < 4; ++c) {
    callers.emplace_back([&, c] {
      for (int round = 0; round < 50; ++round) {
        std::vector<std::atomic<int>> ran(static_cast<std::size_t>(1 + (c + round) % 5));
        pool.Run(ran.size(), [&](std::size_t i) { ++ran[i]; });
        for (const std::atomic<int>& r : ran) wrong += r != 1;
      }
      for (int round = 0; round < 3; ++round) {
        wrong += FirstInvalidSignature(round % 2 ? f.broken : f.valid, f.msg, &workers) !=
                 (round % 2 ? 9u : 16u);
      }
    });
  }
  callers.clear();  // joins them
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace qor::bls
