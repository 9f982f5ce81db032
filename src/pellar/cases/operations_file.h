// operations.json, the extended suite's description of its operations: the registry (ops.h) and
// the catalogue written as data, for ports and bindings to read instead of keeping lists of their
// own. One row per operation, in the registry's order, every value a text:
//
//   name       the operation's name
//   family     the family that declares it (ops_FAMILY.cc): thresholds, bls, ids, cert or profiles
//   file       the extended file that holds its catalogue cases, and no other operation's
//   inputs     its input keys in declaration order, space-separated, each NAME:KIND, KIND being
//              hex (any length), hexN (exactly N bytes), hexlistN (N-byte items concatenated),
//              text, bool, u8, u16, u32, u64 or i64
//   outputs    its success keys, the same way
//   sentinels  the names of the sentinels its refusals may be or wrap, space-separated, in the
//              order of the sentinel table (Sentinels()); "" when it never refuses
//   verdicts   for cert_verify (the engine's Verify), the verdict words of cert_verify.json with
//              their sentinels, space-separated WORD:SENTINEL, acceptance "ok:"; "" for the others
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pellar/cases/ops.h"
#include "pellar/json.h"

namespace pellar::cases {

inline constexpr std::string_view kOperationsFile = "operations.json";

// The rows of operations.json. Stops the process if an operation has catalogue cases in no file
// or in two (a fault of the catalogue, which the tests rule out).
std::vector<Row> OperationRows();

}  // namespace pellar::cases
