// Seeded random cases for pellar-diff, sent after the catalogue: values at and near the edges of
// the threshold functions, random vote positions, node IDs and cb58 texts near valid ones, BLS
// keys, signatures and encodings near valid ones, certificates signed by real keys and then
// mutated (fields, vote order, dropped and repeated votes, flipped signature bits, signatures over
// another message, unknown voters), certificate encodings cut and altered, and catalogue cases
// (the profiles among them) with one field changed. The same seed gives the same cases, in the
// same order, on every machine (the generator is std::mt19937_64, whose output the standard
// fixes, and no standard distribution is used). Each operation makes its own random requests
// (cases::Operation::random); this picks the operations and, now and then, a changed catalogue
// case instead.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "pellar/cases/ops.h"
#include "pellar/cases/random.h"
#include "pellar/diff/differ.h"

namespace pellar::diff {

class RandomCases {
 public:
  // Cases of the operations in `ops`, drawn evenly.
  RandomCases(std::uint64_t seed, std::span<const cases::Operation* const> ops)
      : random_(seed), ops_(ops.begin(), ops.end()) {}

  // True when `ops` is empty; Next may not be called then.
  bool Empty() const { return ops_.empty(); }

  DiffCase Next();

 private:
  cases::Random random_;
  std::vector<const cases::Operation*> ops_;
};

}  // namespace pellar::diff
