// The batch check over encoded signatures finds the same first invalid entry on any number of
// threads, and when threads cannot start.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "qor/crypto/bls/bls.h"
#include "qor/crypto/bls/bls_internal.h"
#include "testing/bytes.h"

namespace qor::bls {
namespace {

using qor::testing::FromText;

// Enough entries for several shares on each thread count below.
constexpr std::size_t kEntries = 12;

struct Signed {
  std::vector<PublicKey> keys;
  std::vector<Bytes> sigs;
};

// kEntries keys, each with its signature of `msg`.
Signed Committee(const Bytes& msg) {
  Signed s;
  for (std::size_t i = 0; i < kEntries; ++i) {
    const SecretKey sk = *SecretKeyFromSeed(Bytes(32, static_cast<std::uint8_t>(0x40 + i)));
    s.keys.push_back(sk.PublicKey());
    s.sigs.push_back(SignatureToBytes(Sign(sk, msg)));
  }
  return s;
}

std::vector<KeyedSignatureBytes> Entries(const Signed& s) {
  std::vector<KeyedSignatureBytes> batch;
  for (std::size_t i = 0; i < s.keys.size(); ++i) batch.push_back({s.keys[i], s.sigs[i]});
  return batch;
}

// The ways an entry can be invalid: a signature that decodes but does not verify (found by
// halving), and entries that end the batch where they stand.
struct Breakage {
  std::string name;
  std::function<void(Signed&, std::size_t)> apply;
};

std::vector<Breakage> Breakages(const Bytes& otherMessageSig) {
  Bytes infinity(SignatureLen, 0);
  infinity[0] = 0xC0;
  return {
      {"signature of another message",
       [=](Signed& s, std::size_t i) { s.sigs[i] = otherMessageSig; }},
      {"undecodable signature", [](Signed& s, std::size_t i) { s.sigs[i].assign(95, 0x80); }},
      {"signature at infinity", [=](Signed& s, std::size_t i) { s.sigs[i] = infinity; }},
      {"absent key", [](Signed& s, std::size_t i) { s.keys[i] = PublicKey{}; }},
  };
}

TEST(BatchTest, EveryThreadCountFindsTheSameFirstInvalidEntry) {
  const Bytes msg = FromText("vote");
  const Signed valid = Committee(msg);
  const auto breakages =
      Breakages(SignatureToBytes(Sign(*SecretKeyFromSeed(Bytes(32, 0x40)), FromText("other"))));
  EXPECT_EQ(FirstInvalidSignature(Entries(valid), msg, 0), kEntries);  // as 1
  for (const unsigned threads : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    EXPECT_EQ(FirstInvalidSignature(Entries(valid), msg, threads), kEntries);
    EXPECT_EQ(FirstInvalidSignature({}, msg, threads), 0u);
    EXPECT_EQ(FirstInvalidSignature(Entries(valid), FromText("vote "), threads), 0u);
    for (const Breakage& b : breakages) {
      for (std::size_t bad = 0; bad < kEntries; ++bad) {
        SCOPED_TRACE(b.name + " at " + std::to_string(bad));
        Signed broken = valid;
        b.apply(broken, bad);
        EXPECT_EQ(FirstInvalidSignature(Entries(broken), msg, threads), bad);
      }
    }
    // Two broken entries in different shares: the first counts, whichever kind each is.
    for (const auto& [first, second] : {std::pair<std::size_t, std::size_t>{1, 10}, {6, 2}}) {
      for (const Breakage& early : breakages) {
        for (const Breakage& late : breakages) {
          SCOPED_TRACE(early.name + " at " + std::to_string(first) + ", " + late.name + " at " +
                       std::to_string(second));
          Signed broken = valid;
          early.apply(broken, first);
          late.apply(broken, second);
          EXPECT_EQ(FirstInvalidSignature(Entries(broken), msg, threads), std::min(first, second));
        }
      }
    }
  }
}

std::atomic<int> starts{0};

std::jthread CountedStart(std::function<void()> work) {
  ++starts;
  return startThread(std::move(work));
}

std::jthread NoStart(std::function<void()>) {
  throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

std::jthread EveryOtherStart(std::function<void()> work) {
  if (starts++ % 2 == 1) throw std::bad_alloc();
  return startThread(std::move(work));
}

TEST(BatchTest, OneThreadStartsNoneAndAThreadThatCannotStartLeavesItsWorkHere) {
  const Bytes msg = FromText("vote");
  const Signed valid = Committee(msg);
  Signed broken = valid;
  broken.sigs[7] = valid.sigs[8];

  starts = 0;
  EXPECT_EQ(firstInvalidSignature(Entries(valid), msg, 1, CountedStart), kEntries);
  EXPECT_EQ(firstInvalidSignature(Entries(broken), msg, 1, CountedStart), 7u);
  EXPECT_EQ(starts, 0);
  EXPECT_EQ(firstInvalidSignature(Entries(valid), msg, 4, CountedStart), kEntries);
  EXPECT_GT(starts, 0);

  const std::pair<const char*, StartThread> failing[] = {
      {"no thread starts", NoStart}, {"every other start fails", EveryOtherStart}};
  for (const auto& [name, start] : failing) {
    SCOPED_TRACE(name);
    starts = 0;
    EXPECT_EQ(firstInvalidSignature(Entries(valid), msg, 4, start), kEntries);
    EXPECT_EQ(firstInvalidSignature(Entries(broken), msg, 4, start), 7u);
  }
}

}  // namespace
}  // namespace qor::bls
