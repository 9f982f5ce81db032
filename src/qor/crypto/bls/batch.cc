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

// The cost of each piece of work, in units of one signature's decoding (decompression and
// subgroup check, about 100 us): the work of a phase decides how many threads it takes.
constexpr std::size_t kHashCost = 2;     // a message hashed to G2
constexpr std::size_t kMillerCost = 3;   // a Miller loop
constexpr std::size_t kSumsPerUnit = 4;  // entries whose part of both sums costs a unit

// A second thread is worth waking from this much work on: below it, the wake-up and the sums
// over halves cost more than the thread saves.
constexpr std::size_t kMinUnitsPerThread = 2;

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
    std::vector<std::size_t> live;  // the groups with an entry to check
    for (std::size_t g = 0; g < groups_.size(); ++g) {
      answers[g] = End(g);
      if (answers[g] > 0) live.push_back(g);
    }
    if (!randomized) {
      // Every entry alone, which needs no scalar.
      for (const std::size_t g : live) {
        for (std::size_t i = 0; i < End(g); ++i) {
          blst_p1_affine keySum[1];
          const Segment one[] = {{g, i, i + 1}};
          const blst_fp12 value = Value(one, keySum);
          if (!blst_fp12_is_one(&value)) {
            answers[g] = i;
            break;
          }
        }
      }
      return answers;
    }
    std::vector<Segment> all;
    for (const std::size_t g : live) all.push_back({g, 0, End(g)});
    std::vector<blst_p1_affine> keySums(all.size());
    const blst_fp12 value = Value(all, keySums);
    for (std::size_t s = 0; s < all.size(); ++s) keySums_[all[s].group] = keySums[s];
    if (!blst_fp12_is_one(&value)) SearchGroups(live, value, answers);
    return answers;
  }

 private:
  std::size_t Threads(std::size_t units) const {
    return std::clamp<std::size_t>(units / kMinUnitsPerThread, 1, pool_ ? pool_->threads() : 1);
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
  // is free, hashes first; a signature that cannot verify whatever the scalars (undecodable, or
  // the point at infinity) ends its group there.
  void Load() {
    const std::size_t nGroups = groups_.size(), items = nGroups + inputs_.size();
    std::atomic<std::size_t> next{0};
    Run(Threads(nGroups * kHashCost + inputs_.size()), [&](std::size_t) {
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
  void SearchGroups(std::span<const std::size_t> set, const blst_fp12& value,
                    std::vector<std::size_t>& answers) {
    if (set.size() == 1) {
      answers[set[0]] = SearchEntries(set[0]);
      return;
    }
    const std::span<const std::size_t> first = set.first(set.size() / 2);
    const std::span<const std::size_t> second = set.subspan(first.size());
    std::vector<Segment> segments;
    for (const std::size_t g : first) segments.push_back({g, 0, End(g)});
    blst_fp12 firstValue = Value(segments, {});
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

  // The first invalid entry of group g, whose checkable entries fail together: halving, the
  // first half checked alone.
  std::size_t SearchEntries(std::size_t g) const {
    std::size_t lo = 0, hi = End(g);
    while (hi - lo > 1) {
      const std::size_t mid = lo + (hi - lo) / 2;
      blst_p1_affine keySum[1];
      const Segment half[] = {{g, lo, mid}};
      const blst_fp12 value = Value(half, keySum);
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
  // sum r_i*pk_i over segment s's, summed here into keySums, or when keySums is empty the
  // group's key sum of the first check. One entry whose key is summed here is checked alone
  // without a scalar.
  blst_fp12 Value(std::span<const Segment> segments, std::span<blst_p1_affine> keySums) const {
    blst_p2_affine sigSum;
    Sums(segments, keySums, sigSum);
    std::vector<std::pair<const blst_p2_affine*, const blst_p1_affine*>> pairs;
    pairs.reserve(segments.size() + 1);
    for (std::size_t s = 0; s < segments.size(); ++s) {
      const std::size_t g = segments[s].group;
      pairs.emplace_back(&hashes_[g], keySums.empty() ? &keySums_[g] : &keySums[s]);
    }
    pairs.emplace_back(&sigSum, &BLS12_381_NEG_G1);
    return Pairing(pairs);
  }

  // S, and each K_s when keySums is not empty. The entries are cut into contiguous shares, one
  // a thread, each summing its share's signatures in one multi-scalar multiplication, and its
  // part of each segment's keys in another; the shares' sums are added.
  void Sums(std::span<const Segment> segments, std::span<blst_p1_affine> keySums,
            blst_p2_affine& sigSum) const {
    std::vector<std::size_t> starts{0};  // each segment's first entry among all of them
    for (const Segment& s : segments) starts.push_back(starts.back() + s.hi - s.lo);
    const std::size_t total = starts.back();
    const auto flat = [&](std::size_t s, std::size_t offset) {
      return groups_[segments[s].group].first + segments[s].lo + (offset - starts[s]);
    };
    if (total == 1 && !keySums.empty()) {
      const std::size_t e = flat(0, 0);
      sigSum = sigs_[e];
      keySums[0] = *inputs_[e].key;
      return;
    }
    struct Share {
      blst_p2 sigSum{};                                      // the point at infinity
      std::vector<std::pair<std::size_t, blst_p1>> keySums;  // by segment
    };
    const std::size_t threads = Threads(total / kSumsPerUnit);
    std::vector<Share> shares(threads);
    Run(threads, [&](std::size_t t) {
      const std::size_t begin = t * total / threads, end = (t + 1) * total / threads;
      // The share's entries, by pointers, and room for the largest sum.
      std::vector<const blst_p2_affine*> sigs;
      std::vector<const blst_p1_affine*> keys;
      std::vector<const byte*> scalars;
      sigs.reserve(end - begin);
      scalars.reserve(end - begin);
      std::vector<limb_t> scratch(blst_p2s_mult_pippenger_scratch_sizeof(end - begin) /
                                  sizeof(limb_t));
      std::size_t s = static_cast<std::size_t>(
          std::upper_bound(starts.begin(), starts.end(), begin) - starts.begin() - 1);
      for (std::size_t offset = begin; offset < end; ++s) {
        const std::size_t pieceEnd = std::min(end, starts[s + 1]);
        keys.clear();
        const std::size_t keysFrom = scalars.size();
        for (; offset < pieceEnd; ++offset) {
          const std::size_t e = flat(s, offset);
          sigs.push_back(&sigs_[e]);
          keys.push_back(inputs_[e].key);
          scalars.push_back(Scalar(e));
        }
        if (!keySums.empty()) {
          blst_p1 sum;
          SumOf(sum, keys, std::span(scalars).subspan(keysFrom), scratch);
          shares[t].keySums.emplace_back(s, sum);
        }
      }
      SumOf(shares[t].sigSum, sigs, scalars, scratch);
    });
    std::vector<blst_p1> keys(keySums.size());  // all zero: the point at infinity
    blst_p2 sig{};
    for (const Share& share : shares) {
      blst_p2_add_or_double(&sig, &sig, &share.sigSum);
      for (const auto& [s, sum] : share.keySums) blst_p1_add_or_double(&keys[s], &keys[s], &sum);
    }
    blst_p2_to_affine(&sigSum, &sig);
    for (std::size_t s = 0; s < keys.size(); ++s) blst_p1_to_affine(&keySums[s], &keys[s]);
  }

  // sum scalars[i]*points[i] over G1 or G2; Pippenger's window, and so its scratch, grows with
  // the number of points, and it needs two of them at least.
  static void SumOf(blst_p1& out, std::span<const blst_p1_affine* const> points,
                    std::span<const byte* const> scalars, std::vector<limb_t>& scratch) {
    if (points.size() < 2) {
      out = blst_p1{};
      if (points.empty()) return;
      blst_p1 point;
      blst_p1_from_affine(&point, points[0]);
      blst_p1_mult(&out, &point, scalars[0], kScalarBits);
      return;
    }
    Fit(scratch, blst_p1s_mult_pippenger_scratch_sizeof(points.size()));
    blst_p1s_mult_pippenger(&out, points.data(), points.size(), scalars.data(), kScalarBits,
                            scratch.data());
  }
  static void SumOf(blst_p2& out, std::span<const blst_p2_affine* const> points,
                    std::span<const byte* const> scalars, std::vector<limb_t>& scratch) {
    if (points.size() < 2) {
      out = blst_p2{};
      if (points.empty()) return;
      blst_p2 point;
      blst_p2_from_affine(&point, points[0]);
      blst_p2_mult(&out, &point, scalars[0], kScalarBits);
      return;
    }
    Fit(scratch, blst_p2s_mult_pippenger_scratch_sizeof(points.size()));
    blst_p2s_mult_pippenger(&out, points.data(), points.size(), scalars.data(), kScalarBits,
                            scratch.data());
  }
  static void Fit(std::vector<limb_t>& scratch, std::size_t bytes) {
    scratch.resize(std::max(scratch.size(), (bytes + sizeof(limb_t) - 1) / sizeof(limb_t)));
  }

  // The final exponentiation of the product of the pairs' Miller loops, the pairs shared out in
  // contiguous runs, one a thread, each with a pairing context of its own. A pair holding the
  // point at infinity is left out: its pairing is one.
  blst_fp12 Pairing(
      std::span<const std::pair<const blst_p2_affine*, const blst_p1_affine*>> pairs) const {
    const std::size_t threads = Threads(pairs.size() * kMillerCost);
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
  std::vector<blst_p1_affine> keySums_;         // each group's K over its checkable entries
  std::vector<std::size_t> groupOf_;            // each entry's group
  std::vector<blst_p2_affine> sigs_;            // each entry's signature, once decoded
  std::vector<byte> scalars_;                   // each entry's scalar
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
