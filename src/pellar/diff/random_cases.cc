#include "pellar/diff/random_cases.h"

namespace pellar::diff {

DiffCase RandomCases::Next() {
  const cases::Operation* op = ops_[random_.Below(ops_.size())];
  // One case in five changes a catalogue case; the others are the operation's own.
  if (random_.OneIn(5)) return {op, random_.ChangedCatalogueCase(*op)};
  return {op, op->random(random_)};
}

}  // namespace pellar::diff
