// Batch checks of signatures: many signatures over one message, or many such batches in one
// equation, on the caller's workers or on the calling thread.
#include <blst.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "qor/crypto/bls/bls.h"
#include "qor/crypto/bls/bls_internal.h"
#include "qor/crypto/bls/workers.h"

namespace qor::bls {

bool SystemRandom(std::span<byte> out) {
  // getentropy gives at most 256 bytes a call (glibc: from getrandom; wasi-libc: from WASI's
  // random_get, which a JavaScript host serves from crypto.getRandomValues).
  constexpr std::size_t kMaxPerCall = 256;
  for (std::size_t filled = 0; filled < out.size(); filled += kMaxPerCall) {
    if (getentropy(out.data() + filled, std::min(kMaxPerCall, out.size() - filled)) != 0) {
      return false;
    }
  }
  return true;
}

namespace {

constexpr std::size_t kScalarBits = 64;
constexpr std::size_t kScalarBytes = kScalarBits / 8;

// A check takes a thread for every this many signatures, up to the workers' threads. Waking a
// parked worker costs about 100 us of CPU at real-time priority on the development machine, and
// splitting the sums some more: with two threads BM_VerifyOnContext took about the time of one
// thread at 4 signatures, 0.65 of the floor at 8 but 1.09 times its CPU, and at 16 0.58 of the
// floor for 1.03 to 1.05 times the CPU.
constexpr std::size_t kEntriesPerThread = 6;

// One equation covers whole batches up to this many signatures (one batch may be larger), which
// bounds the memory of a call at about 300 bytes a signature of this many.
constexpr std::size_t kMaxEntriesPerCheck = 4096;

// An entry as the caller gives it: its key, and its signature as a point or encoded.
struct Input {
  const blst_p1_affine* key;
  const blst_p2_affine* sig;  // null: decode sig_bytes
  ByteView sig_bytes;
};

// One message's entries in a check: inputs first to first + size - 1.
struct Group {
  ByteView msg;
  const blst_p2_affine* given;  // the message's hash when the caller has it; else msg is hashed
  std::size_t first;
  std::size_t size;
};

// Entries lo to hi - 1 of a group.
struct Segment {
  std::size_t group, lo, hi;
};

// n odd 64-bit scalars, little-endian as blst reads them: false when the random source fails.
bool RandomScalars(RandomSource random, std::vector<byte>& out, std::size_t n) {
  out.resize(n * kScalarBytes);
  if (!random(out)) return false;
  // An odd scalar is never zero, which would drop its entry from the check.
  for (std::size_t i = 0; i < n; ++i) out[i * kScalarBytes] |= 1;
  return true;
}

// Pippenger's method with w-bit windows takes 64 / w + 1 of them for a 64-bit scalar, the top one
// at bit 64 - 64 % w (Booth's digits carry into it).
std::size_t WindowsOf(std::size_t window) { return kScalarBits / window + 1; }

// The Pippenger window for n points and 64-bit scalars: the fewest additions, counting for each
// window n additions into buckets and about 1.25 * 2^w to add the buckets up. (blst's own choice
// is made for 255-bit scalars, and costs 10 to 20% more from 16 to 256 points.)
std::size_t WindowFor(std::size_t n) {
  std::size_t best = 1, best_cost = SIZE_MAX;
  for (std::size_t w = 1; w <= 12; ++w) {
    const std::size_t cost = WindowsOf(w) * (4 * n + 5 * (std::size_t{1} << w));
    if (cost < best_cost) best = w, best_cost = cost;
  }
  return best;
}

// Waits until ready(), for work another thread has taken and is doing: spins, then gives up the
// core between looks, in case that thread is not running. Without threads the work is done in
// order, and what is waited for is always ready.
template <class Ready>
void WaitUntil(const Ready& ready) {
#ifdef QOR_NO_THREADS
  while (!ready()) {
  }
#else
  for (unsigned looks = 0; !ready(); ++looks) {
    if (looks >= 4096) std::this_thread::yield();
  }
#endif
}

// The two groups' operations for a multi-scalar multiplication. Each calls blst by name, never
// through a pointer: blst's sources define its functions over their own types (limb_t is not the
// header's uint64_t there), so a call through a pointer of the header's type is a call through a
// pointer of another function type, which UBSan's -fsanitize=function reports.
struct G1 {
  using Point = blst_p1;
  using Affine = blst_p1_affine;
  static void Mult(Point* out, const Point* p, const byte* scalar, std::size_t nbits) {
    blst_p1_mult(out, p, scalar, nbits);
  }
  static void FromAffine(Point* out, const Affine* in) { blst_p1_from_affine(out, in); }
  static void ToAffine(Affine* out, const Point* in) { blst_p1_to_affine(out, in); }
  static void Tile(Point* out, const Affine* const points[], std::size_t npoints,
                   const byte* const scalars[], std::size_t nbits, limb_t* scratch,
                   std::size_t bit0, std::size_t window) {
    blst_p1s_tile_pippenger(out, points, npoints, scalars, nbits, scratch, bit0, window);
  }
  static void Add(Point* out, const Point* a, const Point* b) { blst_p1_add_or_double(out, a, b); }
  static void Twice(Point* out, const Point* in) { blst_p1_double(out, in); }
  static std::size_t BucketBytes(std::size_t npoints) {
    return blst_p1s_mult_pippenger_scratch_sizeof(npoints);
  }
};
struct G2 {
  using Point = blst_p2;
  using Affine = blst_p2_affine;
  static void Mult(Point* out, const Point* p, const byte* scalar, std::size_t nbits) {
    blst_p2_mult(out, p, scalar, nbits);
  }
  static void FromAffine(Point* out, const Affine* in) { blst_p2_from_affine(out, in); }
  static void ToAffine(Affine* out, const Point* in) { blst_p2_to_affine(out, in); }
  static void Tile(Point* out, const Affine* const points[], std::size_t npoints,
                   const byte* const scalars[], std::size_t nbits, limb_t* scratch,
                   std::size_t bit0, std::size_t window) {
    blst_p2s_tile_pippenger(out, points, npoints, scalars, nbits, scratch, bit0, window);
  }
  static void Add(Point* out, const Point* a, const Point* b) { blst_p2_add_or_double(out, a, b); }
  static void Twice(Point* out, const Point* in) { blst_p2_double(out, in); }
  static std::size_t BucketBytes(std::size_t npoints) {
    return blst_p2s_mult_pippenger_scratch_sizeof(npoints);
  }
};

// sum scalars[i]*points[i] by Pippenger's method, window by window, so that the windows can be
// taken by different threads and their terms added up at the end. One point takes one
// multiplication, as one window.
template <class G>
class Msm {
 public:
  Msm() = default;
  Msm(std::span<const typename G::Affine* const> points, std::span<const byte* const> scalars)
      : points_(points), scalars_(scalars) {
    if (points.size() == 1) {
      windows_ = 1;
    } else if (points.size() > 1) {
      window_ = WindowFor(points.size());
      top_ = kScalarBits - kScalarBits % window_;
      windows_ = WindowsOf(window_);
    }
  }

  std::size_t Windows() const { return windows_; }

  // Window k's term. Buckets live in `scratch`, all zero between calls (each window leaves its
  // buckets zero).
  typename G::Point Term(std::size_t k, std::vector<limb_t>& scratch) const {
    typename G::Point term;
    if (points_.size() == 1) {
      typename G::Point point;
      G::FromAffine(&point, points_[0]);
      G::Mult(&term, &point, scalars_[0], kScalarBits);
      return term;
    }
    // One bucket (BucketBytes(1)) for each of the 2^(window - 1) digits.
    const std::size_t words = (G::BucketBytes(1) << (window_ - 1)) / sizeof(limb_t);
    if (scratch.size() < words) scratch.resize(words);
    G::Tile(&term, points_.data(), points_.size(), scalars_.data(), kScalarBits, scratch.data(),
            top_ - k * window_, window_);
    return term;
  }

  // The sum, from the terms of all its windows (the last stands at bit 0).
  typename G::Affine Sum(std::span<const typename G::Point> terms) const {
    typename G::Point sum = terms[0];
    for (std::size_t k = 1; k < windows_; ++k) {
      for (std::size_t i = 0; i < window_; ++i) G::Twice(&sum, &sum);
      G::Add(&sum, &sum, &terms[k]);
    }
    typename G::Affine affine;
    G::ToAffine(&affine, &sum);
    return affine;
  }

 private:
  std::span<const typename G::Affine* const> points_;
  std::span<const byte* const> scalars_;
  std::size_t window_ = 0, top_ = 0, windows_ = 0;
};

// A blst pairing context, the product of the Miller loops of the pairs given to it.
class PairingContext {
 public:
  PairingContext() : words_((blst_pairing_sizeof() + 7) / 8) {
    blst_pairing_init(Get(), true, nullptr, 0);
  }
  blst_pairing* Get() { return reinterpret_cast<blst_pairing*>(words_.data()); }
  bool Empty() const { return empty_; }

  // Leaves out a pair holding the point at infinity: its pairing is one.
  void Add(const blst_p2_affine& q, const blst_p1_affine& p) {
    if (blst_p2_affine_is_inf(&q) || blst_p1_affine_is_inf(&p)) return;
    blst_pairing_raw_aggregate(Get(), &q, &p);
    empty_ = false;
  }

 private:
  std::vector<std::uint64_t> words_;
  bool empty_ = true;
};

// What one equation comes to: its value, one exactly when it holds, over its segments (cut at
// their groups' ends), with K for each.
struct Outcome {
  blst_fp12 value;
  std::vector<Segment> segments;
  std::vector<blst_p1_affine> keys;
};

// The groups of one check and their entries, with the answer for each group.
class Check {
 public:
  Check(WorkerPool* pool, std::vector<Group> groups, std::vector<Input> inputs)
      : pool_(pool),
        groups_(std::move(groups)),
        inputs_(std::move(inputs)),
        ends_(groups_.size()),
        hashes_(groups_.size()),
        key_sums_(groups_.size()),
        group_of_(inputs_.size()),
        sigs_(inputs_.size()) {
    for (std::size_t g = 0; g < groups_.size(); ++g) {
      ends_[g].store(groups_[g].size, std::memory_order_relaxed);
      std::fill_n(group_of_.begin() + static_cast<std::ptrdiff_t>(groups_[g].first),
                  groups_[g].size, g);
    }
  }

  // For each group, the index of its first entry that is not valid; its size when all are.
  std::vector<std::size_t> FirstInvalid(RandomSource random) {
    const bool randomized = RandomScalars(random, scalars_, inputs_.size());
    std::vector<Segment> whole;  // every group, all its entries
    for (std::size_t g = 0; g < groups_.size(); ++g) whole.push_back({g, 0, groups_[g].size});
    // Without scalars only the loading is done here, and every entry is then checked alone.
    const Outcome first = Evaluate(randomized ? whole : std::vector<Segment>{}, true, true);
    std::vector<std::size_t> answers(groups_.size());
    for (std::size_t g = 0; g < groups_.size(); ++g) answers[g] = End(g);
    if (!randomized) {
      for (std::size_t g = 0; g < groups_.size(); ++g) {
        for (std::size_t i = 0; i < End(g); ++i) {
          const Segment one[] = {{g, i, i + 1}};
          const blst_fp12 value = Evaluate(one, true, false).value;
          if (!blst_fp12_is_one(&value)) {
            answers[g] = i;
            break;
          }
        }
      }
      return answers;
    }
    for (std::size_t s = 0; s < first.segments.size(); ++s) {
      key_sums_[first.segments[s].group] = first.keys[s];
    }
    if (!blst_fp12_is_one(&first.value)) SearchGroups(first.segments, first.value, answers);
    return answers;
  }

 private:
  // The threads for a check of `entries` signatures.
  std::size_t Threads(std::size_t entries) const {
    return std::clamp<std::size_t>(entries / kEntriesPerThread, 1,
                                   pool_ != nullptr ? pool_->Threads() : 1);
  }

  template <class Task>
  void Run(std::size_t n, const Task& task) const {
    if (pool_ != nullptr) {
      pool_->Run(n, task);
    } else {
      for (std::size_t i = 0; i < n; ++i) task(i);
    }
  }

  // Group g's entries before the first that cannot verify, once loaded.
  std::size_t End(std::size_t g) const { return ends_[g].load(std::memory_order_relaxed); }

  const byte* Scalar(std::size_t entry) const { return &scalars_[entry * kScalarBytes]; }

  // Loading item `item`: the groups' messages first, then the entries' signatures. A signature
  // that cannot verify whatever the scalars (undecodable, or the point at infinity) ends its
  // group there.
  void Load(std::size_t item) {
    if (item < groups_.size()) {
      Hash(item);
      return;
    }
    const std::size_t e = item - groups_.size();
    std::atomic<std::size_t>& end = ends_[group_of_[e]];
    const std::size_t i = e - groups_[group_of_[e]].first;
    if (i >= end.load(std::memory_order_relaxed) || Decode(e)) return;
    std::size_t seen = end.load(std::memory_order_relaxed);
    while (i < seen && !end.compare_exchange_weak(seen, i, std::memory_order_relaxed)) {
    }
  }

  void Hash(std::size_t g) {
    const Group& group = groups_[g];
    if (group.size == 0) return;
    if (group.given != nullptr) {
      hashes_[g] = *group.given;
      return;
    }
    const blst_p2 point = HashToG2(group.msg);
    blst_p2_to_affine(&hashes_[g], &point);
  }

  bool Decode(std::size_t e) {
    const Input& in = inputs_[e];
    if (in.sig != nullptr) {
      sigs_[e] = *in.sig;
    } else if (DecodeSignature(in.sig_bytes, sigs_[e]) != nullptr) {
      return false;
    }
    return !blst_p2_affine_is_inf(&sigs_[e]);
  }

  // The failing groups of `set`, whose check has the value `value` (not one), and the first
  // invalid entry of each: the first half is checked alone; the value of the second is the whole
  // one divided by the first's, and it is searched when that is not one.
  void SearchGroups(std::span<const Segment> set, const blst_fp12& value,
                    std::vector<std::size_t>& answers) {
    if (set.size() == 1) {
      answers[set[0].group] = SearchEntries(set[0]);
      return;
    }
    const std::span<const Segment> first = set.first(set.size() / 2);
    const std::span<const Segment> second = set.subspan(first.size());
    blst_fp12 first_value = Evaluate(first, false, false).value;
    if (blst_fp12_is_one(&first_value)) {
      SearchGroups(second, value, answers);
      return;
    }
    SearchGroups(first, first_value, answers);
    blst_fp12 second_value;
    blst_fp12_conjugate(&first_value);  // the inverse, in the group the values lie in
    blst_fp12_mul(&second_value, &value, &first_value);
    if (!blst_fp12_is_one(&second_value)) SearchGroups(second, second_value, answers);
  }

  // The first invalid entry of a group whose checked entries fail together: halving, the first
  // half checked alone.
  std::size_t SearchEntries(const Segment& failing) {
    std::size_t lo = failing.lo, hi = failing.hi;
    while (hi - lo > 1) {
      const std::size_t mid = lo + (hi - lo) / 2;
      const Segment half[] = {{failing.group, lo, mid}};
      const blst_fp12 value = Evaluate(half, true, false).value;
      if (blst_fp12_is_one(&value)) {
        lo = mid;
      } else {
        hi = mid;
      }
    }
    return lo;
  }

  // The work of one equation over some segments, in items that the threads take one at a time:
  // the signatures' sum window by window; the keys' sums, window by window when there is one and
  // whole when there are several; then the Miller loops, S's first and then the segments' in
  // runs (all in one on one thread), each once the sums it needs are done, which it adds up from
  // their windows' terms.
  class Equation {
   public:
    // `segments` cut at their groups' ends, on `threads` threads; K summed here with `sum_keys`,
    // else the group's from the first check.
    Equation(const Check& check, std::span<const Segment> segments, bool sum_keys,
             std::size_t threads) {
      for (Segment s : segments) {
        s.hi = std::min(s.hi, check.End(s.group));
        if (s.lo >= s.hi) continue;
        segments_.push_back(s);
        hashes_.push_back(&check.hashes_[s.group]);
        for (std::size_t e = check.groups_[s.group].first + s.lo;
             e < check.groups_[s.group].first + s.hi; ++e) {
          sigs_.push_back(&check.sigs_[e]);
          keys_.push_back(check.inputs_[e].key);
          scalars_.push_back(check.Scalar(e));
        }
        starts_.push_back(sigs_.size());
      }
      key_totals_.resize(segments_.size());
      if (segments_.empty()) return;
      if (sigs_.size() == 1 && sum_keys) {  // one entry needs no scalar
        sig_total_ = *sigs_[0];
        key_totals_[0] = *keys_[0];
      } else {
        sig_sum_ = Msm<G2>(sigs_, scalars_);
        sig_terms_.resize(sig_sum_.Windows());
        if (sum_keys) {
          for (std::size_t s = 0; s < segments_.size(); ++s) {
            const std::size_t from = starts_[s], n = starts_[s + 1] - from;
            key_sums_.emplace_back(std::span(keys_).subspan(from, n),
                                   std::span(scalars_).subspan(from, n));
          }
          key_items_ = key_sums_.size() == 1 ? key_sums_[0].Windows() : key_sums_.size();
          if (key_sums_.size() == 1) key_terms_.resize(key_items_);
        } else {
          for (std::size_t s = 0; s < segments_.size(); ++s) {
            key_totals_[s] = check.key_sums_[segments_[s].group];
          }
        }
      }
      // On one thread all the Miller loops run in one pairing context, which shares their
      // squarings; on several, S's runs alone and the segments' in runs beside it.
      runs_ = threads == 1 ? 0 : std::min(segments_.size(), 2 * threads);
      contexts_.resize(1 + runs_);
    }

    std::size_t Items() const {
      return segments_.empty() ? 0 : sig_sum_.Windows() + key_items_ + contexts_.size();
    }

    // Item i.
    void Do(std::size_t i, std::vector<limb_t>& scratch) {
      if (i < sig_sum_.Windows()) {
        sig_terms_[i] = sig_sum_.Term(i, scratch);
        sigs_done_.fetch_add(1, std::memory_order_release);
        return;
      }
      i -= sig_sum_.Windows();
      if (i < key_items_) {
        if (key_sums_.size() == 1) {
          key_terms_[i] = key_sums_[0].Term(i, scratch);
        } else {
          std::vector<blst_p1> terms(key_sums_[i].Windows());
          for (std::size_t k = 0; k < terms.size(); ++k) terms[k] = key_sums_[i].Term(k, scratch);
          key_totals_[i] = key_sums_[i].Sum(terms);
        }
        keys_done_.fetch_add(1, std::memory_order_release);
        return;
      }
      i -= key_items_;
      if (i == 0) {
        WaitUntil([&] { return sigs_done_.load(std::memory_order_acquire) == sig_sum_.Windows(); });
        if (!sig_terms_.empty()) sig_total_ = sig_sum_.Sum(sig_terms_);
        contexts_[0].Add(sig_total_, BLS12_381_NEG_G1);
      }
      if (i > 0 || runs_ == 0) {
        WaitUntil([&] { return keys_done_.load(std::memory_order_acquire) == key_items_; });
        // Run i - 1 of runs_, or all segments.
        const std::size_t n = segments_.size();
        const std::size_t from = runs_ == 0 ? 0 : (i - 1) * n / runs_;
        const std::size_t to = runs_ == 0 ? n : i * n / runs_;
        for (std::size_t s = from; s < to; ++s) {
          if (!key_terms_.empty()) key_totals_[s] = key_sums_[s].Sum(key_terms_);
          contexts_[i].Add(*hashes_[s], key_totals_[s]);
        }
      }
      blst_pairing_commit(contexts_[i].Get());
    }

    // Once every item is done.
    Outcome Finish() {
      Outcome out{*blst_fp12_one(), std::move(segments_), std::move(key_totals_)};
      blst_pairing* product = nullptr;
      for (PairingContext& context : contexts_) {
        if (context.Empty()) continue;
        if (product == nullptr) {
          product = context.Get();
        } else {
          blst_pairing_merge(product, context.Get());
        }
      }
      if (product != nullptr) blst_final_exp(&out.value, blst_pairing_as_fp12(product));
      return out;
    }

   private:
    std::vector<Segment> segments_;
    std::vector<const blst_p2_affine*> hashes_;  // each segment's message hash
    std::vector<const blst_p2_affine*> sigs_;    // the entries of all segments
    std::vector<const blst_p1_affine*> keys_;
    std::vector<const byte*> scalars_;
    std::vector<std::size_t> starts_{0};  // each segment's first entry among these
    Msm<G2> sig_sum_;
    std::vector<Msm<G1>> key_sums_;  // by segment, when summed here
    std::size_t key_items_ = 0;
    std::vector<blst_p2> sig_terms_;                        // by window
    std::vector<blst_p1> key_terms_;                        // by window, of a lone key sum
    std::atomic<std::size_t> sigs_done_{0}, keys_done_{0};  // items done
    blst_p2_affine sig_total_{};                            // S
    std::vector<blst_p1_affine> key_totals_;                // each segment's K
    std::size_t runs_ = 0;  // of segments' Miller loops apart from S's; 0: all beside it
    std::vector<PairingContext> contexts_;  // S's, then each run's
  };

  // The equation over `segments` on as many threads as their entries take: the final
  // exponentiation of prod_s e(K_s, H_s) * e(-g1, S), S = sum r_i*sig_i over all their entries
  // and K_s = sum r_i*pk_i over segment s's, summed here with `sum_keys`, else the group's from the
  // first check. With `load`, every message is hashed and every signature decoded first, taken
  // one at a time by whichever thread is free, so that a faster or less busy core takes more, and
  // the segments are cut at their groups' ends once all are loaded; the threads go on to the
  // equation's items without stopping.
  Outcome Evaluate(std::span<const Segment> segments, bool sum_keys, bool load) {
    std::size_t entries = 0;
    for (const Segment& s : segments) entries += s.hi - s.lo;
    const std::size_t threads = Threads(load ? inputs_.size() : entries);
    const std::size_t loads = load ? groups_.size() + inputs_.size() : 0;
    std::optional<Equation> equation;
    if (loads == 0) equation.emplace(*this, segments, sum_keys, threads);
    std::atomic<std::size_t> next{0}, loaded{0};
    std::atomic<bool> ready{loads == 0};
    Run(threads, [&](std::size_t) {
      std::vector<limb_t> scratch;
      for (;;) {
        std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
        if (i < loads) {
          Load(i);
          // The last to finish its loading sets the equation up.
          if (loaded.fetch_add(1, std::memory_order_acq_rel) + 1 == loads) {
            equation.emplace(*this, segments, sum_keys, threads);
            ready.store(true, std::memory_order_release);
          }
          continue;
        }
        i -= loads;
        WaitUntil([&] { return ready.load(std::memory_order_acquire); });
        if (i >= equation->Items()) return;
        equation->Do(i, scratch);
      }
    });
    return equation->Finish();
  }

  WorkerPool* pool_;
  std::vector<Group> groups_;
  std::vector<Input> inputs_;
  std::vector<std::atomic<std::size_t>> ends_;  // each group's first entry that cannot verify
  std::vector<blst_p2_affine> hashes_;          // each group's message hash
  std::vector<blst_p1_affine> key_sums_;        // each group's K in the first check
  std::vector<std::size_t> group_of_;           // each entry's group
  std::vector<blst_p2_affine> sigs_;            // each entry's signature, once decoded
  std::vector<byte> scalars_;                   // each entry's scalar
};

// The batch's keys up to the first that no signature verifies under: absent, or the point at
// infinity.
template <class Entry>
std::size_t UsableKeys(std::span<const Entry> batch) {
  for (std::size_t i = 0; i < batch.size(); ++i) {
    const blst_p1_affine* key = Access::Get(batch[i].key);
    if (key == nullptr || blst_p1_affine_is_inf(key)) return i;
  }
  return batch.size();
}

}  // namespace

std::size_t FirstInvalidSignature(std::span<const KeyedSignature> batch, const MessageHash& hash) {
  const blst_p2_affine* hash_point = Access::Get(hash);
  if (hash_point == nullptr) return 0;
  const std::size_t usable = UsableKeys(batch);
  std::vector<Input> inputs;
  inputs.reserve(usable);
  for (const KeyedSignature& entry : batch.first(usable)) {
    inputs.push_back({Access::Get(entry.key), Access::Get(entry.sig), {}});
  }
  Check check(nullptr, {{{}, hash_point, 0, usable}}, std::move(inputs));
  return check.FirstInvalid(SystemRandom)[0];
}

std::vector<std::size_t> FirstInvalidSignaturesFrom(std::span<const MessageBatch> batches,
                                                    Workers* workers, RandomSource random) {
  std::vector<std::size_t> answers;
  answers.reserve(batches.size());
  for (std::size_t from = 0; from < batches.size();) {
    // Whole batches up to the bound, and at least one.
    std::vector<Group> groups;
    std::vector<Input> inputs;
    std::size_t to = from;
    for (; to < batches.size(); ++to) {
      const std::span<const KeyedSignatureBytes> entries = batches[to].entries;
      const std::size_t usable = UsableKeys(entries);
      if (to > from && inputs.size() + usable > kMaxEntriesPerCheck) break;
      groups.push_back({batches[to].msg, nullptr, inputs.size(), usable});
      for (const KeyedSignatureBytes& entry : entries.first(usable)) {
        inputs.push_back({Access::Get(entry.key), nullptr, entry.sig});
      }
    }
    Check check(Access::Get(workers), std::move(groups), std::move(inputs));
    const std::vector<std::size_t> found = check.FirstInvalid(random);
    answers.insert(answers.end(), found.begin(), found.end());
    from = to;
  }
  return answers;
}

std::vector<std::size_t> FirstInvalidSignatures(std::span<const MessageBatch> batches,
                                                Workers* workers) {
  return FirstInvalidSignaturesFrom(batches, workers, SystemRandom);
}

std::size_t FirstInvalidSignature(std::span<const KeyedSignatureBytes> batch, ByteView msg,
                                  Workers* workers) {
  const MessageBatch one[] = {{msg, batch}};
  return FirstInvalidSignaturesFrom(one, workers, SystemRandom)[0];
}

}  // namespace qor::bls
