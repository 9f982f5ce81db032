// The batch checks over encoded signatures find the same first invalid entry on any number of
// threads, for one message or many at once, and when the random source fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "qor/crypto/bls/bls.h"
#include "qor/crypto/bls/bls_internal.h"
#include "qor/crypto/bls/workers.h"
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

SecretKey Key(std::size_t i) {
  return *SecretKeyFromSeed(Bytes(32, static_cast<std::uint8_t>(0x40 + i)));
}

// n keys, each with its signature of `msg`.
Signed Committee(const Bytes& msg, std::size_t n = kEntries) {
  Signed s;
  for (std::size_t i = 0; i < n; ++i) {
    s.keys.push_back(Key(i).PublicKey());
    s.sigs.push_back(SignatureToBytes(Sign(Key(i), msg)));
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

std::vector<Breakage> Breakages() {
  const Bytes other_message_sig = SignatureToBytes(Sign(Key(0), FromText("other")));
  Bytes infinity(kSignatureLen, 0);
  infinity[0] = 0xC0;
  return {
      {"signature of another message",
       [=](Signed& s, std::size_t i) { s.sigs[i] = other_message_sig; }},
      {"undecodable signature", [](Signed& s, std::size_t i) { s.sigs[i].assign(95, 0x80); }},
      {"signature at infinity", [=](Signed& s, std::size_t i) { s.sigs[i] = infinity; }},
      {"absent key", [](Signed& s, std::size_t i) { s.keys[i] = PublicKey{}; }},
  };
}

TEST(BatchTest, EveryThreadCountFindsTheSameFirstInvalidEntry) {
  const Bytes msg = FromText("vote");
  const Signed valid = Committee(msg);
  const std::vector<Breakage> breakages = Breakages();
  EXPECT_EQ(FirstInvalidSignature(Entries(valid), msg, nullptr), kEntries);
  for (const unsigned threads : {0u, 1u, 2u, 3u, 4u}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    Workers workers(threads);
    EXPECT_EQ(FirstInvalidSignature(Entries(valid), msg, &workers), kEntries);
    EXPECT_EQ(FirstInvalidSignature({}, msg, &workers), 0u);
    EXPECT_EQ(FirstInvalidSignature(Entries(valid), FromText("vote "), &workers), 0u);
    for (const Breakage& b : breakages) {
      for (std::size_t bad = 0; bad < kEntries; ++bad) {
        SCOPED_TRACE(b.name + " at " + std::to_string(bad));
        Signed broken = valid;
        b.apply(broken, bad);
        EXPECT_EQ(FirstInvalidSignature(Entries(broken), msg, &workers), bad);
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
          EXPECT_EQ(FirstInvalidSignature(Entries(broken), msg, &workers), std::min(first, second));
        }
      }
    }
  }
}

// The sums take Pippenger windows of every width from batches of every size, their windows
// shared out between threads, and add up exactly: two messages' batches of the same size, each
// key sum tiled apart from the signatures' sum, the second with its last entry wrong.
TEST(BatchTest, BatchesOfEverySizeAddUpExactly) {
  const Bytes msg_a = FromText("vote a"), msg_b = FromText("vote b");
  const Signed a = Committee(msg_a), b = Committee(msg_b);
  std::vector<KeyedSignatureBytes> batch_a, batch_b;
  std::vector<std::size_t> sizes;
  for (std::size_t n = 1; n <= 40; ++n) sizes.push_back(n);
  for (const std::size_t n : {64u, 181u, 300u, 721u}) sizes.push_back(n);
  Workers four(4);
  for (const std::size_t n : sizes) {
    SCOPED_TRACE(n);
    while (batch_a.size() < n) {
      const std::size_t i = batch_a.size() % kEntries;
      batch_a.push_back({a.keys[i], a.sigs[i]});
      batch_b.push_back({b.keys[i], b.sigs[i]});
    }
    std::vector<KeyedSignatureBytes> wrong = batch_b;
    wrong.back().sig = a.sigs[(n - 1) % kEntries];
    const MessageBatch both[] = {{msg_a, batch_a}, {msg_b, batch_b}, {msg_b, wrong}};
    const std::vector<std::size_t> want{n, n, n - 1};
    EXPECT_EQ(FirstInvalidSignatures(both, nullptr), want);
    EXPECT_EQ(FirstInvalidSignatures(both, &four), want);
  }
}

// Batches over different messages, broken in every way at every place, and the answer each has
// alone. Two messages' signatures swapped between batches each fail: the errors of two batches
// must not cancel in the equation that covers both.
struct ManyBatches {
  std::vector<Bytes> msgs;
  std::vector<Signed> signeds;
  std::vector<std::size_t> want;

  std::vector<MessageBatch> Batches(std::vector<std::vector<KeyedSignatureBytes>>& entries) const {
    entries.clear();
    for (const Signed& s : signeds) entries.push_back(Entries(s));
    std::vector<MessageBatch> batches;
    for (std::size_t b = 0; b < signeds.size(); ++b) batches.push_back({msgs[b], entries[b]});
    return batches;
  }
};

ManyBatches Mixed() {
  ManyBatches m;
  const auto add = [&](const Bytes& msg, Signed s, std::size_t want) {
    m.msgs.push_back(msg);
    m.signeds.push_back(std::move(s));
    m.want.push_back(want);
  };
  const std::vector<Breakage> breakages = Breakages();
  for (std::size_t b = 0; b < 10; ++b) {
    const Bytes msg = FromText("vote " + std::to_string(b));
    Signed s = Committee(msg, 1 + b % 5);
    if (b % 2 == 1) {
      const std::size_t bad = b % s.sigs.size();
      breakages[(b / 2) % breakages.size()].apply(s, bad);
      add(msg, std::move(s), bad);
    } else {
      const std::size_t n = s.sigs.size();
      add(msg, std::move(s), n);
    }
  }
  add(FromText("empty"), Signed{}, 0);
  // Batches 11 and 12 hold each other's signature at entry 1.
  const Bytes a = FromText("swap a"), b = FromText("swap b");
  Signed sa = Committee(a, 3), sb = Committee(b, 3);
  std::swap(sa.sigs[1], sb.sigs[1]);
  add(a, sa, 1);
  add(b, sb, 1);
  return m;
}

TEST(BatchTest, ManyMessagesAtOnceGiveEachBatchItsOwnAnswer) {
  const ManyBatches mixed = Mixed();
  std::vector<std::vector<KeyedSignatureBytes>> entries;
  const std::vector<MessageBatch> batches = mixed.Batches(entries);
  for (const unsigned threads : {1u, 2u, 4u}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    Workers workers(threads);
    EXPECT_EQ(FirstInvalidSignatures(batches, &workers), mixed.want);
    for (std::size_t b = 0; b < batches.size(); ++b) {
      EXPECT_EQ(FirstInvalidSignature(batches[b].entries, batches[b].msg, &workers), mixed.want[b])
          << b;
    }
  }
  EXPECT_EQ(FirstInvalidSignatures(batches, nullptr), mixed.want);
  EXPECT_EQ(FirstInvalidSignatures({}, nullptr), std::vector<std::size_t>{});

  // One bad batch at every place among valid ones, and every batch bad.
  const Bytes msg = FromText("vote");
  const Signed valid = Committee(msg, 4);
  Signed bad = valid;
  bad.sigs[2] = valid.sigs[3];
  constexpr std::size_t kBatches = 9;
  Workers two(2);
  for (std::size_t at = 0; at <= kBatches; ++at) {
    SCOPED_TRACE(at == kBatches ? std::string("all bad") : "bad at " + std::to_string(at));
    const std::vector<KeyedSignatureBytes> good = Entries(valid), broken = Entries(bad);
    std::vector<MessageBatch> one;
    std::vector<std::size_t> want;
    for (std::size_t b = 0; b < kBatches; ++b) {
      const bool is_bad = at == kBatches || b == at;
      one.push_back({msg, is_bad ? broken : good});
      want.push_back(is_bad ? 2 : 4);
    }
    EXPECT_EQ(FirstInvalidSignatures(one, &two), want);
  }
}

// More signatures than one equation covers: the batches are checked in several, each with the
// answers of its own batches.
TEST(BatchTest, ManyBatchesBeyondOneEquationKeepTheirAnswers) {
  const Bytes msg = FromText("vote");
  const Signed valid = Committee(msg, 16);
  Signed bad = valid;
  bad.sigs[9] = valid.sigs[8];
  const std::vector<KeyedSignatureBytes> good = Entries(valid), broken = Entries(bad);
  std::vector<MessageBatch> batches(300, MessageBatch{msg, good});  // 4800 signatures
  std::vector<std::size_t> want(batches.size(), 16);
  for (const std::size_t b : {0u, 255u, 256u, 299u}) {
    batches[b].entries = broken;
    want[b] = 9;
  }
  Workers two(2);
  EXPECT_EQ(FirstInvalidSignatures(batches, &two), want);
}

bool NoRandom(std::span<byte>) { return false; }

TEST(BatchTest, AFailedRandomSourceChecksEveryEntryAloneWithTheSameAnswers) {
  const ManyBatches mixed = Mixed();
  std::vector<std::vector<KeyedSignatureBytes>> entries;
  const std::vector<MessageBatch> batches = mixed.Batches(entries);
  Workers two(2);
  EXPECT_EQ(FirstInvalidSignaturesFrom(batches, &two, NoRandom), mixed.want);
  EXPECT_EQ(FirstInvalidSignaturesFrom(batches, nullptr, NoRandom), mixed.want);
}

// getentropy gives at most 256 bytes a call; 800 bytes are the scalars of 100 signatures. Each
// 8 bytes drawn are all zero with chance 2^-64: none may be left unfilled.
TEST(BatchTest, SystemRandomFillsRequestsBeyondOneCallOfTheSource) {
  for (const std::size_t n : {256u, 800u, 4104u}) {
    std::vector<byte> out(n, 0);
    ASSERT_TRUE(SystemRandom(out)) << n;
    for (auto word = out.begin(); word != out.end(); word += 8) {
      EXPECT_FALSE(std::all_of(word, word + 8, [](byte b) { return b == 0; }))
          << n << " " << (word - out.begin());
    }
  }
}

}  // namespace
}  // namespace qor::bls
