// Batch checks of signatures: many signatures over one message, or many such batches in one
// equation, on the caller's workers or on the calling thread.
#include <blst.h>
#include <sys/random.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <utility>
#include <vector>

#include "qor/crypto/bls/bls.h"
#include "qor/crypto/bls/bls_internal.h"
#include "qor/crypto/bls/workers.h"

namespace qor::bls {

bool systemRandom(std::span<byte> out) {
  std::size_t filled = 0;
  while (filled < out.size()) {
    const ssize_t got = getrandom(out.data() + filled, out.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    filled += static_cast<std::size_t>(got);
  }
  return true;
}

namespace {

constexpr std::size_t kScalarBits = 64;
constexpr std::size_t kScalarBytes = kScalarBits / 8;

// A check takes a thread for every this many signatures, up to the workers' threads. Waking a
// parked worker costs about 100 us of CPU at real-time priority on the development machine, and
// splitting the sums some more: with two threads BM_VerifyOnContext took about the time of one
// thread at 4 signatures, two thirds of it at 8 but 1.10 to 1.12 times the CPU, and at 12 and 16
// 1.03 to 1.06 times the CPU for 0.6 of the time.
constexpr std::size_t kEntriesPerThread = 6;

// One equation covers whole batches up to this many signatures (one batch may be larger), which
// bounds the memory of a call at about 300 bytes a signature of this many.
constexpr std::size_t kMaxEntriesPerCheck = 4096;

// An entry as the caller gives it: its key, and its signature as a point or encoded.
struct Input {
  const blst_p1_affine* key;
  const blst_p2_affine* sig;  // null: decode sigBytes
  ByteView sigBytes;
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
bool randomScalars(RandomSource random, std::vector<byte>& out, std::size_t n) {
  out.resize(n * kScalarBytes);
  if (!random(out)) return false;
  // An odd scalar is never zero, which would drop its entry from the check.
  for (std::size_t i = 0; i < n; ++i) out[i * kScalarBytes] |= 1;
  return true;
}

// Pippenger's method with w-bit windows takes 64 / w + 1 of them for a 64-bit scalar, the top one
// at bit 64 - 64 % w (Booth's digits carry into it).
std::size_t windowsOf(std::size_t window) { return kScalarBits / window + 1; }

// The Pippenger window for n points and 64-bit scalars, its windows shared out between `parts`
// threads: the fewest additions on the busiest thread, counting for each of its windows n
// additions into buckets and about 1.25 * 2^w to add the buckets up. (blst's own choice is made
// for 255-bit scalars, and costs 10 to 20% more from 16 to 256 points.)
std::size_t windowFor(std::size_t n, std::size_t parts) {
  std::size_t best = 1, bestCost = SIZE_MAX;
  for (std::size_t w = 1; w <= 12; ++w) {
    const std::size_t busiest = (windowsOf(w) + parts - 1) / parts;
    const std::size_t cost = busiest * (4 * n + 5 * (std::size_t{1} << w));
    if (cost < bestCost) best = w, bestCost = cost;
  }
  return best;
}

// The two groups' operations for a multi-scalar multiplication.
struct G1 {
  using Point = blst_p1;
  using Affine = blst_p1_affine;
  static constexpr auto mult = blst_p1_mult;
  static constexpr auto fromAffine = blst_p1_from_affine;
  static constexpr auto tile = blst_p1s_tile_pippenger;
  static constexpr auto add = blst_p1_add_or_double;
  static constexpr auto twice = blst_p1_double;
  static constexpr auto bucketBytes = blst_p1s_mult_pippenger_scratch_sizeof;
};
struct G2 {
  using Point = blst_p2;
  using Affine = blst_p2_affine;
  static constexpr auto mult = blst_p2_mult;
  static constexpr auto fromAffine = blst_p2_from_affine;
  static constexpr auto tile = blst_p2s_tile_pippenger;
  static constexpr auto add = blst_p2_add_or_double;
  static constexpr auto twice = blst_p2_double;
  static constexpr auto bucketBytes = blst_p2s_mult_pippenger_scratch_sizeof;
};

// Part `part` of `parts` of sum scalars[i]*points[i] by Pippenger's method: the windows are
// shared out, from the top, and each part is scaled so that the parts add up to the sum. Every
// part goes over all the points, so that no thread adds its buckets up for more windows than one
// thread alone would. Buckets live in `scratch`, all zero between calls (each window leaves its
// buckets zero).
template <class G>
typename G::Point partOf(std::span<const typename G::Affine* const> points,
                         std::span<const byte* const> scalars, std::size_t part, std::size_t parts,
                         std::vector<limb_t>& scratch) {
  typename G::Point sum{};  // all zero: the point at infinity
  if (points.empty()) return sum;
  if (points.size() == 1) {  // Pippenger's windows need two points
    if (part > 0) return sum;
    typename G::Point point;
    G::fromAffine(&point, points[0]);
    G::mult(&sum, &point, scalars[0], kScalarBits);
    return sum;
  }
  const std::size_t window = windowFor(points.size(), parts);
  const std::size_t top = kScalarBits - kScalarBits % window, windows = windowsOf(window);
  const std::size_t first = part * windows / parts, end = (part + 1) * windows / parts;
  if (first == end) return sum;
  // One bucket (bucketBytes(1)) for each of the 2^(window - 1) digits.
  const std::size_t words = (G::bucketBytes(1) << (window - 1)) / sizeof(limb_t);
  if (scratch.size() < words) scratch.resize(words);
  for (std::size_t k = first;; ++k) {
    typename G::Point tile;
    G::tile(&tile, points.data(), points.size(), scalars.data(), kScalarBits, scratch.data(),
            top - k * window, window);
    G::add(&sum, &sum, &tile);
    if (k + 1 == end) break;
    for (std::size_t i = 0; i < window; ++i) G::twice(&sum, &sum);
  }
  // Up to the last window's first bit.
  for (std::size_t i = 0; i < top - (end - 1) * window; ++i) G::twice(&sum, &sum);
  return sum;
}

// A blst pairing context, the product of the Miller loops of the pairs given to it.
class PairingContext {
 public:
  PairingContext() : words_((blst_pairing_sizeof() + 7) / 8) {
    blst_pairing_init(get(), true, nullptr, 0);
  }
  blst_pairing* get() { return reinterpret_cast<blst_pairing*>(words_.data()); }
  bool empty() const { return empty_; }

  void Add(const blst_p2_affine& q, const blst_p1_affine& p) {
    blst_pairing_raw_aggregate(get(), &q, &p);
    empty_ = false;
  }

 private:
  std::vector<std::uint64_t> words_;
  bool empty_ = true;
};

// One thread's part of both sums over some entries of a check: of S = sum r_i*sig_i over all of
// them, and for each group among them of K = sum r_i*pk_i over its entries.
struct Sums {
  blst_p2 sig{};                                      // the point at infinity
  std::vector<std::pair<std::size_t, blst_p1>> keys;  // by group
};

// The sums a check stands on: S, and K for each of its segments.
struct Totals {
  blst_p2_affine sig;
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
        keySums_(groups_.size()),
        keys_(groups_.size()),
        groupOf_(inputs_.size()),
        sigs_(inputs_.size()) {
    for (std::size_t g = 0; g < groups_.size(); ++g) {
      ends_[g].store(groups_[g].size, std::memory_order_relaxed);
      std::fill_n(groupOf_.begin() + static_cast<std::ptrdiff_t>(groups_[g].first), groups_[g].size,
                  g);
    }
  }

  // For each group, the index of its first entry that is not valid; its size when all are.
  std::vector<std::size_t> FirstInvalid(RandomSource random) {
    const bool randomized = randomScalars(random, scalars_, inputs_.size());
    Load();
    std::vector<std::size_t> answers(groups_.size());
    std::vector<Segment> live;  // the groups with an entry to check, all of those entries
    for (std::size_t g = 0; g < groups_.size(); ++g) {
      answers[g] = End(g);
      if (answers[g] > 0) live.push_back({g, 0, answers[g]});
    }
    if (!randomized) {
      // Every entry alone, which needs no scalar.
      for (const Segment& s : live) {
        for (std::size_t i = 0; i < s.hi; ++i) {
          const Segment one[] = {{s.group, i, i + 1}};
          const blst_fp12 value = Value(one, true);
          if (!blst_fp12_is_one(&value)) {
            answers[s.group] = i;
            break;
          }
        }
      }
      return answers;
    }
    const Totals totals = Sum(live, true);
    for (std::size_t s = 0; s < live.size(); ++s) keySums_[live[s].group] = totals.keys[s];
    const blst_fp12 value = ValueOf(live, totals, Threads(inputs_.size()));
    if (!blst_fp12_is_one(&value)) SearchGroups(live, value, answers);
    return answers;
  }

 private:
  // The threads for a check of `entries` signatures.
  std::size_t Threads(std::size_t entries) const {
    return std::clamp<std::size_t>(entries / kEntriesPerThread, 1,
                                   pool_ != nullptr ? pool_->threads() : 1);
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

  // Hashes every message and decodes every signature, taken one at a time by whichever thread
  // is free, so that a faster or less busy core takes more, hashes first. A signature that cannot
  // verify whatever the scalars (undecodable, or the point at infinity) ends its group there.
  void Load() {
    const std::size_t nGroups = groups_.size(), items = nGroups + inputs_.size();
    std::atomic<std::size_t> next{0};
    Run(Threads(inputs_.size()), [&](std::size_t) {
      for (std::size_t item; (item = next.fetch_add(1, std::memory_order_relaxed)) < items;) {
        if (item < nGroups) {
          Hash(item);
          continue;
        }
        const std::size_t e = item - nGroups;
        std::atomic<std::size_t>& end = ends_[groupOf_[e]];
        const std::size_t i = e - groups_[groupOf_[e]].first;
        if (i >= end.load(std::memory_order_relaxed) || Decode(e)) continue;
        std::size_t seen = end.load(std::memory_order_relaxed);
        while (i < seen && !end.compare_exchange_weak(seen, i, std::memory_order_relaxed)) {
        }
      }
    });
  }

  void Hash(std::size_t g) {
    const Group& group = groups_[g];
    if (group.size == 0) return;
    if (group.given != nullptr) {
      hashes_[g] = *group.given;
      return;
    }
    const blst_p2 point = hashToG2(group.msg);
    blst_p2_to_affine(&hashes_[g], &point);
  }

  bool Decode(std::size_t e) {
    const Input& in = inputs_[e];
    if (in.sig != nullptr) {
      sigs_[e] = *in.sig;
    } else if (decodeSignature(in.sigBytes, sigs_[e]) != nullptr) {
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
    blst_fp12 firstValue = Value(first, false);
    if (blst_fp12_is_one(&firstValue)) {
      SearchGroups(second, value, answers);
      return;
    }
    SearchGroups(first, firstValue, answers);
    blst_fp12 secondValue;
    blst_fp12_conjugate(&firstValue);  // the inverse, in the group the values lie in
    blst_fp12_mul(&secondValue, &value, &firstValue);
    if (!blst_fp12_is_one(&secondValue)) SearchGroups(second, secondValue, answers);
  }

  // The first invalid entry of a group whose checked entries fail together: halving, the first
  // half checked alone.
  std::size_t SearchEntries(const Segment& failing) {
    std::size_t lo = failing.lo, hi = failing.hi;
    while (hi - lo > 1) {
      const std::size_t mid = lo + (hi - lo) / 2;
      const Segment half[] = {{failing.group, lo, mid}};
      const blst_fp12 value = Value(half, true);
      if (blst_fp12_is_one(&value)) {
        lo = mid;
      } else {
        hi = mid;
      }
    }
    return lo;
  }

  // The check over `segments`, one exactly when it holds: the final exponentiation of
  // prod_s e(K_s, H_s) * e(-g1, S), S = sum r_i*sig_i over all their entries and K_s =
  // sum r_i*pk_i over segment s's, summed here with `sumKeys`, else the group's from the first
  // check.
  blst_fp12 Value(std::span<const Segment> segments, bool sumKeys) {
    std::size_t entries = 0;
    for (const Segment& s : segments) entries += s.hi - s.lo;
    return ValueOf(segments, Sum(segments, sumKeys), Threads(entries));
  }

  // Both sums over the segments' entries, each multi-scalar multiplication's windows shared out
  // between the threads (partOf), whose parts are added. One entry whose key is summed here is
  // taken without a scalar.
  Totals Sum(std::span<const Segment> segments, bool sumKeys) {
    std::vector<const blst_p2_affine*> sigs;
    std::vector<const blst_p1_affine*> keys;
    std::vector<const byte*> scalars;
    std::vector<std::size_t> starts{0};  // each segment's first entry among these
    for (const Segment& s : segments) {
      for (std::size_t e = groups_[s.group].first + s.lo; e < groups_[s.group].first + s.hi; ++e) {
        sigs.push_back(&sigs_[e]);
        keys.push_back(inputs_[e].key);
        scalars.push_back(Scalar(e));
      }
      starts.push_back(sigs.size());
    }
    if (sigs.size() == 1 && sumKeys) return {*sigs[0], {*keys[0]}};
    const std::size_t threads = Threads(sigs.size());
    std::vector<Sums> parts(threads);
    Run(threads, [&](std::size_t t) {
      std::vector<limb_t> scratch;
      parts[t].sig = partOf<G2>(sigs, scalars, t, threads, scratch);
      if (!sumKeys) return;
      for (std::size_t s = 0; s < segments.size(); ++s) {
        const std::size_t from = starts[s], n = starts[s + 1] - from;
        parts[t].keys.emplace_back(
            segments[s].group,
            partOf<G1>(std::span(keys).subspan(from, n), std::span(scalars).subspan(from, n), t,
                       threads, scratch));
      }
    });
    return Add(parts, segments, sumKeys);
  }

  // The threads' parts added: S, and each segment's K, added up with `sumKeys`, else the group's
  // from the first check.
  Totals Add(std::span<const Sums> shares, std::span<const Segment> segments, bool sumKeys) {
    blst_p2 sig{};  // the point at infinity
    for (const Sums& share : shares) blst_p2_add_or_double(&sig, &sig, &share.sig);
    Totals totals;
    blst_p2_to_affine(&totals.sig, &sig);
    totals.keys.resize(segments.size());
    if (!sumKeys) {
      for (std::size_t s = 0; s < segments.size(); ++s)
        totals.keys[s] = keySums_[segments[s].group];
      return totals;
    }
    for (const Segment& s : segments) keys_[s.group] = blst_p1{};
    for (const Sums& share : shares) {
      for (const auto& [g, key] : share.keys) blst_p1_add_or_double(&keys_[g], &keys_[g], &key);
    }
    for (std::size_t s = 0; s < segments.size(); ++s) {
      blst_p1_to_affine(&totals.keys[s], &keys_[segments[s].group]);
    }
    return totals;
  }

  // The final exponentiation of prod_s e(K_s, H_s) * e(-g1, S), the Miller loops shared out in
  // contiguous runs of pairs, each thread with a pairing context of its own. A pair holding the
  // point at infinity is left out: its pairing is one.
  blst_fp12 ValueOf(std::span<const Segment> segments, const Totals& totals,
                    std::size_t threads) const {
    std::vector<std::pair<const blst_p2_affine*, const blst_p1_affine*>> pairs;
    pairs.reserve(segments.size() + 1);
    for (std::size_t s = 0; s < segments.size(); ++s) {
      pairs.emplace_back(&hashes_[segments[s].group], &totals.keys[s]);
    }
    pairs.emplace_back(&totals.sig, &BLS12_381_NEG_G1);
    threads = std::min(threads, pairs.size());
    std::vector<PairingContext> contexts(threads);
    Run(threads, [&](std::size_t t) {
      for (std::size_t i = t * pairs.size() / threads; i < (t + 1) * pairs.size() / threads; ++i) {
        const auto [q, p] = pairs[i];
        if (!blst_p2_affine_is_inf(q) && !blst_p1_affine_is_inf(p)) contexts[t].Add(*q, *p);
      }
      blst_pairing_commit(contexts[t].get());
    });
    blst_fp12 value = *blst_fp12_one();
    blst_pairing* product = nullptr;
    for (PairingContext& context : contexts) {
      if (context.empty()) continue;
      if (product == nullptr) {
        product = context.get();
      } else {
        blst_pairing_merge(product, context.get());
      }
    }
    if (product != nullptr) blst_final_exp(&value, blst_pairing_as_fp12(product));
    return value;
  }

  WorkerPool* pool_;
  std::vector<Group> groups_;
  std::vector<Input> inputs_;
  std::vector<std::atomic<std::size_t>> ends_;  // each group's first entry that cannot verify
  std::vector<blst_p2_affine> hashes_;          // each group's message hash
  std::vector<blst_p1_affine> keySums_;         // each group's K in the latest sums of it
  std::vector<blst_p1> keys_ = std::vector<blst_p1>(groups_.size());  // K while it is added up
  std::vector<std::size_t> groupOf_;                                  // each entry's group
  std::vector<blst_p2_affine> sigs_;  // each entry's signature, once decoded
  std::vector<byte> scalars_;         // each entry's scalar
};

// The batch's keys up to the first that no signature verifies under: absent, or the point at
// infinity.
template <class Entry>
std::size_t usableKeys(std::span<const Entry> batch) {
  for (std::size_t i = 0; i < batch.size(); ++i) {
    const blst_p1_affine* key = Access::Get(batch[i].Key);
    if (key == nullptr || blst_p1_affine_is_inf(key)) return i;
  }
  return batch.size();
}

}  // namespace

std::size_t FirstInvalidSignature(std::span<const KeyedSignature> batch, const MessageHash& hash) {
  const blst_p2_affine* hashPoint = Access::Get(hash);
  if (hashPoint == nullptr) return 0;
  const std::size_t usable = usableKeys(batch);
  std::vector<Input> inputs;
  inputs.reserve(usable);
  for (const KeyedSignature& entry : batch.first(usable)) {
    inputs.push_back({Access::Get(entry.Key), Access::Get(entry.Sig), {}});
  }
  Check check(nullptr, {{{}, hashPoint, 0, usable}}, std::move(inputs));
  return check.FirstInvalid(systemRandom)[0];
}

std::vector<std::size_t> firstInvalidSignatures(std::span<const MessageBatch> batches,
                                                Workers* workers, RandomSource random) {
  std::vector<std::size_t> answers;
  answers.reserve(batches.size());
  for (std::size_t from = 0; from < batches.size();) {
    // Whole batches up to the bound, and at least one.
    std::vector<Group> groups;
    std::vector<Input> inputs;
    std::size_t to = from;
    for (; to < batches.size(); ++to) {
      const std::span<const KeyedSignatureBytes> entries = batches[to].Entries;
      const std::size_t usable = usableKeys(entries);
      if (to > from && inputs.size() + usable > kMaxEntriesPerCheck) break;
      groups.push_back({batches[to].Msg, nullptr, inputs.size(), usable});
      for (const KeyedSignatureBytes& entry : entries.first(usable)) {
        inputs.push_back({Access::Get(entry.Key), nullptr, entry.Sig});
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
  return firstInvalidSignatures(batches, workers, systemRandom);
}

std::size_t FirstInvalidSignature(std::span<const KeyedSignatureBytes> batch, ByteView msg,
                                  Workers* workers) {
  const MessageBatch one[] = {{msg, batch}};
  return firstInvalidSignatures(one, workers, systemRandom)[0];
}

}  // namespace qor::bls
