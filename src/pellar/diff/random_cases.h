// Seeded random cases for pellar-diff, sent after the catalogue: values at and near the edges of
// the threshold functions, random vote positions, node IDs and cb58 texts near valid ones, BLS
// keys, signatures and encodings near valid ones, certificates signed by real keys and then
// mutated (fields, vote order, dropped and repeated votes, flipped signature bits, signatures over
// another message, unknown voters), certificate encodings cut and altered, and catalogue cases
// (the profiles among them) with one field changed. The same seed gives the same cases, in the
// same order, on every machine (the generator is std::mt19937_64, whose output the standard
// fixes, and no standard distribution is used).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <span>
#include <string_view>
#include <vector>

#include "pellar/cases/catalogue.h"
#include "pellar/diff/differ.h"

namespace pellar::diff {

class RandomCases {
 public:
  // Cases of the operations in `ops` that it can make cases of: those it builds itself, and
  // those with a case in the catalogue to change.
  RandomCases(std::uint64_t seed, std::span<const cases::Operation* const> ops);
  ~RandomCases();

  // True when none of `ops` has cases; Next may not be called then.
  bool empty() const { return ops_.empty(); }

  DiffCase Next();

 private:
  struct Keys;
  std::mt19937_64 rng_;
  std::vector<const cases::Operation*> ops_;
  std::map<std::string_view, std::vector<Row>> catalogue_;  // inputs of the catalogue, by op
  std::unique_ptr<Keys> keys_;  // made on first use: only certificate and BLS cases need them
};

}  // namespace pellar::diff
