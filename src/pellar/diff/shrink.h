// Smaller neighbours of a case, for minimising a disagreement: pellar-diff keeps the first
// neighbour on which the wrapper still disagrees the same way and asks again, until none does.
#pragma once

#include <vector>

#include "pellar/cases/ops.h"
#include "pellar/json.h"

namespace pellar::diff {

// The candidates one step smaller than `inputs`, most shrinking first: fewer votes in a
// certificate encoding (a "wire" key that decodes, or "votes" with "vote_count") and fewer items
// in lists (lists of one case that hold as many items shrink together: node IDs with their public
// keys); then shorter byte strings and texts; then fields set to zero (a whole byte string or
// integer, a certificate's position) and booleans to false. Each candidate differs from `inputs`;
// some may be malformed for the operation, which the caller drops (Operation::Run refuses them).
// An integer's candidates are exact: zero, the values that halve its distance to zero again and
// again, and the integer less each power of two below it (toward zero from below for a negative
// one), least magnitude first, so that a fault from some value on shrinks to that value.
std::vector<Row> Shrink(const cases::Operation& op, const Row& inputs);

}  // namespace pellar::diff
