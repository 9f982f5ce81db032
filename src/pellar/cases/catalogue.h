// The one catalogue of cases: every case of the extended vector suite, grouped by the file it is
// written to. A case is an operation of ops.h and its inputs, made by the operation
// (Operation::Case); the library computes the expected outputs (Run). The extended files are
// written from it, and pellar-diff sends it first, so a case added here appears in both.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pellar/cases/ops.h"
#include "pellar/json.h"

namespace pellar::cases {

struct Case {
  std::string name;  // unique across the catalogue; says what the case checks
  const Operation* op;
  Row inputs;
};

struct CaseFile {
  std::string_view file;
  std::vector<Case> (*cases)();
};

// The extended files in the order they are written.
std::span<const CaseFile> catalogue();

// One vector row per case: "name", "op", the inputs and this library's outputs. Stops the process
// if a case is malformed (a fault of the catalogue, which the tests rule out).
std::vector<Row> rowsOf(const CaseFile& file);

}  // namespace pellar::cases
