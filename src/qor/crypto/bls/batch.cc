// The batch check of many signatures over one message, on as many threads as the caller allows.
#include <blst.h>
#include <sys/random.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "qor/crypto/bls/bls.h"
#include "qor/crypto/bls/bls_internal.h"
#include "qor/crypto/bls/workers.h"

namespace qor::bls {

std::jthread startThread(std::function<void()> work) { return std::jthread(std::move(work)); }

Workers::Workers(unsigned threads) : threads_(std::max(threads, 1u)) {}

Workers::~Workers() = default;

namespace {

constexpr std::size_t kScalarBits = 64;
constexpr std::size_t kScalarBytes = kScalarBits / 8;

// An entry costs about 100 us (75 to decode its signature, 25 for its part of the two sums), and
// starting and joining a thread about 40 us of CPU and more of waiting: a thread of its own is
// worth it from this many entries on.
constexpr std::size_t kMinEntriesPerThread = 4;

// Hashing the message costs about as much as two entries.
constexpr std::size_t kHashEntries = 2;

// n non-zero 64-bit scalars, little-endian as blst reads them, from getrandom; false when the
// random source fails.
bool RandomScalars(std::vector<byte>& out, std::size_t n) {
  out.resize(n * kScalarBytes);
  std::size_t filled = 0;
  while (filled < out.size()) {
    const ssize_t got = getrandom(out.data() + filled, out.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    filled += static_cast<std::size_t>(got);
  }
  // A zero scalar would drop its entry from the check: draw it again.
  for (std::size_t i = 0; i < n; ++i) {
    byte* r = out.data() + i * kScalarBytes;
    while (std::all_of(r, r + kScalarBytes, [](byte b) { return b == 0; })) {
      const ssize_t got = getrandom(r, kScalarBytes, 0);
      if (got < 0 && errno != EINTR) return false;
    }
  }
  return true;
}

// Runs tasks on up to `maxThreads` threads, the calling thread among them.
class Threads {
 public:
  Threads(unsigned maxThreads, StartThread start) : max_(std::max(maxThreads, 1u)), start_(start) {}

  std::size_t max() const { return max_; }

  // Runs task(0) to task(n - 1) and returns when every one has run: tasks 1 to max() - 1 each on
  // a thread of its own, task 0 and the rest on the calling thread. A task whose thread cannot
  // start runs on the calling thread too. Tasks must not throw.
  template <class Task>
  void Run(std::size_t n, const Task& task) const {
    std::vector<std::jthread> started;  // each joined when it goes out of scope
    std::size_t next = 1;               // the first task with no thread of its own
    try {
      const std::size_t threads = std::clamp<std::size_t>(n, 1, max_);
      started.reserve(threads - 1);
      for (; next < threads; ++next) {
        started.push_back(start_([&task, i = next] { task(i); }));
      }
    } catch (...) {
      // Tasks `next` onwards run here.
    }
    if (n > 0) task(0);
    for (std::size_t i = next; i < n; ++i) task(i);
  }

 private:
  std::size_t max_;
  StartThread start_;
};

// The entries one thread adds up, by pointers to their points and scalars, and the two sums.
// Room for `capacity` entries is made when it is built, so that adding one never allocates.
class Part {
 public:
  explicit Part(std::size_t capacity) {
    keys_.reserve(capacity);
    sigs_.reserve(capacity);
    scalars_.reserve(capacity);
    // Pippenger's window, and so its scratch, grows with the number of points.
    const std::size_t bytes = std::max(blst_p1s_mult_pippenger_scratch_sizeof(capacity),
                                       blst_p2s_mult_pippenger_scratch_sizeof(capacity));
    scratch_.resize((bytes + sizeof(limb_t) - 1) / sizeof(limb_t));
  }

  void Add(const blst_p1_affine& key, const blst_p2_affine& sig, const byte* scalar) {
    keys_.push_back(&key);
    sigs_.push_back(&sig);
    scalars_.push_back(scalar);
  }

  // sum r_i*pk_i and sum r_i*sig_i over the entries added.
  void Sum() {
    const std::size_t n = keys_.size();
    if (n == 0) return;  // both sums stay the point at infinity
    if (n == 1) {        // Pippenger needs at least two points
      blst_p1 key;
      blst_p2 sig;
      blst_p1_from_affine(&key, keys_[0]);
      blst_p2_from_affine(&sig, sigs_[0]);
      blst_p1_mult(&keySum_, &key, scalars_[0], kScalarBits);
      blst_p2_mult(&sigSum_, &sig, scalars_[0], kScalarBits);
      return;
    }
    blst_p1s_mult_pippenger(&keySum_, keys_.data(), n, scalars_.data(), kScalarBits,
                            scratch_.data());
    blst_p2s_mult_pippenger(&sigSum_, sigs_.data(), n, scalars_.data(), kScalarBits,
                            scratch_.data());
  }

  const blst_p1& keySum() const { return keySum_; }
  const blst_p2& sigSum() const { return sigSum_; }

 private:
  std::vector<const blst_p1_affine*> keys_;
  std::vector<const blst_p2_affine*> sigs_;
  std::vector<const byte*> scalars_;
  std::vector<limb_t> scratch_;
  blst_p1 keySum_{};  // all zero: the point at infinity
  blst_p2 sigSum_{};
};

// The entries of one batch as points, with their scalars; the signatures and the message hash
// come in on the threads (FirstInvalid).
class SameMessageBatch {
 public:
  SameMessageBatch(const Threads& threads, std::vector<blst_p1_affine> keys)
      : threads_(threads), keys_(std::move(keys)), sigs_(keys_.size()) {}

  // The index of the first entry that is not valid, keys_.size() when all are. load(i, point)
  // gives entry i's signature point, false when the entry cannot verify whatever the scalars
  // (which ends the batch there); hash(point) gives the message's. The threads take entries one
  // at a time until none is left, so that a faster or less busy core takes more, and each adds
  // up those it took; the calling thread hashes first.
  template <class LoadFn, class HashFn>
  std::size_t FirstInvalid(const LoadFn& load, const HashFn& hash) {
    const std::size_t n = keys_.size();
    if (n == 0) return 0;
    const bool random = RandomScalars(scalars_, n);
    std::vector<Part> parts;
    const std::size_t threads = ThreadsFor(n + kHashEntries);
    parts.reserve(threads);
    for (std::size_t t = 0; t < threads; ++t) parts.emplace_back(n);
    std::atomic<std::size_t> next{0};  // the first entry no thread has taken
    std::atomic<std::size_t> end{n};   // the first entry found unusable so far
    threads_.Run(threads, [&](std::size_t t) {
      if (t == 0) hash(hash_);
      for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) <
                          end.load(std::memory_order_relaxed);) {
        if (!load(i, sigs_[i])) {
          std::size_t seen = end.load(std::memory_order_relaxed);
          while (i < seen && !end.compare_exchange_weak(seen, i, std::memory_order_relaxed)) {
          }
          break;
        }
        parts[t].Add(keys_[i], sigs_[i], Scalar(i));
      }
      if (random && end.load(std::memory_order_relaxed) == n) parts[t].Sum();
    });
    // Every entry before `end` was taken and loaded; the batch ends there.
    const std::size_t usable = end.load();
    if (usable == 0) return 0;
    if (!random) {
      for (std::size_t i = 0; i < usable; ++i) {
        if (!Holds(i, i + 1)) return i;
      }
      return usable;
    }
    // The parts' sums hold entries beyond an unusable one: the entries before it are added up
    // again.
    if (usable == n ? Pairs(parts) : Holds(0, usable)) return usable;
    // Entries lo to hi - 1 hold the first invalid one: halve, with the same scalars.
    std::size_t lo = 0, hi = usable;
    while (hi - lo > 1) {
      const std::size_t mid = lo + (hi - lo) / 2;
      if (Holds(lo, mid)) {
        lo = mid;
      } else {
        hi = mid;
      }
    }
    return lo;
  }

 private:
  // The threads `entries` entries are worth.
  std::size_t ThreadsFor(std::size_t entries) const {
    return std::clamp<std::size_t>((entries + kMinEntriesPerThread - 1) / kMinEntriesPerThread, 1,
                                   threads_.max());
  }

  const byte* Scalar(std::size_t i) const { return &scalars_[i * kScalarBytes]; }

  // e(sum r_i*pk_i, H) = e(g1, sum r_i*sig_i) over entries lo to hi - 1, the sums formed on the
  // threads, each over a contiguous share. A single entry is checked exactly, as Verify does:
  // e(pk, H) = e(g1, sig).
  bool Holds(std::size_t lo, std::size_t hi) const {
    if (hi - lo == 1) return Pairs(keys_[lo], sigs_[lo]);
    const std::size_t threads = ThreadsFor(hi - lo);
    std::vector<Part> parts;
    parts.reserve(threads);
    for (std::size_t t = 0; t < threads; ++t) {
      const std::size_t begin = lo + t * (hi - lo) / threads;
      const std::size_t end = lo + (t + 1) * (hi - lo) / threads;
      Part& part = parts.emplace_back(end - begin);
      for (std::size_t i = begin; i < end; ++i) part.Add(keys_[i], sigs_[i], Scalar(i));
    }
    threads_.Run(threads, [&](std::size_t t) { parts[t].Sum(); });
    return Pairs(parts);
  }

  // The pairing check of the parts' sums added up.
  bool Pairs(std::span<const Part> parts) const {
    blst_p1 keySum = parts[0].keySum();
    blst_p2 sigSum = parts[0].sigSum();
    for (const Part& part : parts.subspan(1)) {
      blst_p1_add_or_double(&keySum, &keySum, &part.keySum());
      blst_p2_add_or_double(&sigSum, &sigSum, &part.sigSum());
    }
    blst_p1_affine key;
    blst_p2_affine sig;
    blst_p1_to_affine(&key, &keySum);
    blst_p2_to_affine(&sig, &sigSum);
    return Pairs(key, sig);
  }

  // e(key, H) = e(g1, sig), the two Miller loops on two threads.
  bool Pairs(const blst_p1_affine& key, const blst_p2_affine& sig) const {
    // e(O, H) = e(g1, O) = 1; the pairing is not asked about the point at infinity.
    const bool keyInf = blst_p1_affine_is_inf(&key);
    const bool sigInf = blst_p2_affine_is_inf(&sig);
    if (keyInf || sigInf) return keyInf && sigInf;
    blst_fp12 lhs, rhs;
    threads_.Run(2, [&](std::size_t t) {
      if (t == 0) {
        blst_miller_loop(&rhs, &sig, blst_p1_affine_generator());
      } else {
        blst_miller_loop(&lhs, &hash_, &key);
      }
    });
    return blst_fp12_finalverify(&lhs, &rhs);
  }

  const Threads& threads_;
  blst_p2_affine hash_{};
  std::vector<blst_p1_affine> keys_;
  std::vector<blst_p2_affine> sigs_;
  std::vector<byte> scalars_;
};

// The points of the batch's keys up to the first that no signature verifies under: absent, or
// the point at infinity.
template <class Entry>
std::vector<blst_p1_affine> usableKeys(std::span<const Entry> batch) {
  std::vector<blst_p1_affine> keys;
  keys.reserve(batch.size());
  for (const Entry& entry : batch) {
    const blst_p1_affine* key = Access::Get(entry.Key);
    if (key == nullptr || blst_p1_affine_is_inf(key)) break;
    keys.push_back(*key);
  }
  return keys;
}

}  // namespace

std::size_t FirstInvalidSignature(std::span<const KeyedSignature> batch, const MessageHash& hash) {
  const blst_p2_affine* hashPoint = Access::Get(hash);
  if (hashPoint == nullptr) return 0;
  const Threads threads(1, startThread);
  SameMessageBatch check(threads, usableKeys(batch));
  return check.FirstInvalid(
      [&](std::size_t i, blst_p2_affine& out) {
        const blst_p2_affine* sig = Access::Get(batch[i].Sig);
        if (sig == nullptr || blst_p2_affine_is_inf(sig)) return false;
        out = *sig;
        return true;
      },
      [&](blst_p2_affine& out) { out = *hashPoint; });
}

std::size_t firstInvalidSignature(std::span<const KeyedSignatureBytes> batch, ByteView msg,
                                  unsigned maxThreads, StartThread start) {
  const Threads threads(maxThreads, start);
  SameMessageBatch check(threads, usableKeys(batch));
  return check.FirstInvalid(
      [&](std::size_t i, blst_p2_affine& out) {
        return decodeSignature(batch[i].Sig, out) == nullptr && !blst_p2_affine_is_inf(&out);
      },
      [&](blst_p2_affine& out) {
        const blst_p2 point = hashToG2(msg);
        blst_p2_to_affine(&out, &point);
      });
}

std::size_t FirstInvalidSignature(std::span<const KeyedSignatureBytes> batch, ByteView msg,
                                  unsigned maxThreads) {
  return firstInvalidSignature(batch, msg, maxThreads, startThread);
}

}  // namespace qor::bls
