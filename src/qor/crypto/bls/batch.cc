// The batch check of many signatures over one message, on as many threads as the caller allows.
#include <blst.h>
#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "qor/crypto/bls/bls.h"
#include "qor/crypto/bls/bls_internal.h"

namespace qor::bls {

std::jthread startThread(std::function<void()> work) { return std::jthread(std::move(work)); }

namespace {

constexpr std::size_t kScalarBits = 64;
constexpr std::size_t kScalarBytes = kScalarBits / 8;

// An entry costs about 100 us (75 to decode its signature, 25 for its part of the two sums), and
// starting and joining a thread about 50 us: a thread of its own takes at least this many entries.
constexpr std::size_t kMinEntriesPerThread = 4;

// Hashing the message costs about as much as two entries: the thread that hashes takes that many
// fewer.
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

// One thread's part of a batch: entries begin to end - 1, and the two sums over the first of them.
struct Share {
  std::size_t begin = 0;
  std::size_t end = 0;
  blst_p1 keySum{};  // all zero: the point at infinity
  blst_p2 sigSum{};
  std::vector<limb_t> scratch;  // Pippenger's, for end - begin points
};

// The entries of one batch as points, with their scalars; the message hash comes in with the
// signatures (Load).
class SameMessageBatch {
 public:
  SameMessageBatch(const Threads& threads, std::vector<blst_p1_affine> keys)
      : threads_(threads), keys_(std::move(keys)), sigs_(keys_.size()) {}

  // The index of the first entry that is not valid, keys_.size() when all are. load(i, point)
  // gives entry i's signature point, false when the entry cannot verify whatever the scalars
  // (which ends the batch there); hash(point) gives the message's. Both run on the threads: each
  // loads a contiguous share of the entries and forms the sums over it, and the calling thread
  // hashes too.
  template <class LoadFn, class HashFn>
  std::size_t FirstInvalid(const LoadFn& load, const HashFn& hash) {
    const std::size_t n = keys_.size();
    if (n == 0) return 0;
    const bool random = RandomScalars(scalars_, n);
    std::vector<Share> shares = Split(0, n, kHashEntries);
    // The end of the entries each share could load.
    std::vector<std::size_t> loaded(shares.size());
    threads_.Run(shares.size(), [&](std::size_t t) {
      if (t == 0) hash(hash_);
      Share& s = shares[t];
      std::size_t i = s.begin;
      while (i < s.end && load(i, sigs_[i])) ++i;
      loaded[t] = i;
      if (random) Sum(s, i);
    });
    // The first share that stopped early holds the first entry that cannot verify; the batch
    // ends there, and the shares after it are left out.
    std::size_t end = n, count = shares.size();
    for (std::size_t t = 0; t < shares.size(); ++t) {
      if (loaded[t] < shares[t].end) {
        end = loaded[t];
        count = t + 1;
        break;
      }
    }
    if (end == 0) return 0;
    if (!random) {
      for (std::size_t i = 0; i < end; ++i) {
        if (!Holds(i, i + 1)) return i;
      }
      return end;
    }
    if (Pairs(std::span(shares).first(count))) return end;
    // Entries lo to hi - 1 hold the first invalid one: halve, with the same scalars.
    std::size_t lo = 0, hi = end;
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
  // Entries lo to hi - 1 in contiguous shares, one for each thread they are worth, the first
  // `head` entries shorter: the calling thread takes it, and has other work.
  std::vector<Share> Split(std::size_t lo, std::size_t hi, std::size_t head) const {
    const std::size_t units = hi - lo + head;
    const std::size_t parts = std::clamp<std::size_t>(
        (units + kMinEntriesPerThread - 1) / kMinEntriesPerThread, 1, threads_.max());
    std::vector<Share> shares(parts);
    for (std::size_t t = 0; t < parts; ++t) {
      const auto at = [&](std::size_t part) {
        return lo + std::max(part * units / parts, head) - head;
      };
      shares[t].begin = at(t);
      shares[t].end = at(t + 1);
      const std::size_t count = shares[t].end - shares[t].begin;
      const std::size_t bytes = std::max(blst_p1s_mult_pippenger_scratch_sizeof(count),
                                         blst_p2s_mult_pippenger_scratch_sizeof(count));
      shares[t].scratch.resize((bytes + sizeof(limb_t) - 1) / sizeof(limb_t));
    }
    return shares;
  }

  // The share's sums r_i*pk_i and r_i*sig_i over entries s.begin to end - 1.
  void Sum(Share& s, std::size_t end) const {
    const std::size_t count = end - s.begin;
    const byte* scalar = &scalars_[s.begin * kScalarBytes];
    if (count == 0) return;
    if (count == 1) {  // Pippenger needs at least two points
      blst_p1 key;
      blst_p2 sig;
      blst_p1_from_affine(&key, &keys_[s.begin]);
      blst_p2_from_affine(&sig, &sigs_[s.begin]);
      blst_p1_mult(&s.keySum, &key, scalar, kScalarBits);
      blst_p2_mult(&s.sigSum, &sig, scalar, kScalarBits);
      return;
    }
    // Contiguous arrays: a null second pointer tells blst to step through the first.
    const blst_p1_affine* keyPoints[] = {&keys_[s.begin], nullptr};
    const blst_p2_affine* sigPoints[] = {&sigs_[s.begin], nullptr};
    const byte* scalars[] = {scalar, nullptr};
    blst_p1s_mult_pippenger(&s.keySum, keyPoints, count, scalars, kScalarBits, s.scratch.data());
    blst_p2s_mult_pippenger(&s.sigSum, sigPoints, count, scalars, kScalarBits, s.scratch.data());
  }

  // e(sum r_i*pk_i, H) = e(g1, sum r_i*sig_i) over entries lo to hi - 1, the sums formed on the
  // threads. A single entry is checked exactly, as Verify does: e(pk, H) = e(g1, sig).
  bool Holds(std::size_t lo, std::size_t hi) const {
    if (hi - lo == 1) return Pairs(keys_[lo], sigs_[lo]);
    std::vector<Share> shares = Split(lo, hi, 0);
    threads_.Run(shares.size(), [&](std::size_t t) { Sum(shares[t], shares[t].end); });
    return Pairs(shares);
  }

  // The pairing check of the shares' sums added up.
  bool Pairs(std::span<const Share> shares) const {
    blst_p1 keySum = shares[0].keySum;
    blst_p2 sigSum = shares[0].sigSum;
    for (const Share& s : shares.subspan(1)) {
      blst_p1_add_or_double(&keySum, &keySum, &s.keySum);
      blst_p2_add_or_double(&sigSum, &sigSum, &s.sigSum);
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
