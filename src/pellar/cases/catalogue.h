// The one catalogue of cases: every case of the extended vector suite, grouped by the file it is
// written to. A case is an operation of ops.h and its inputs, made by the operation
// (Operation::Case); the library computes the expected outputs (Run). The extended files are
// written from it, and pellar-diff sends it first, so a case added here appears in both.
//
// Each file's cases are made by the family that owns its operations, in its file (ops_FAMILY.cc)
// or, for the two largest, bls and cert, in ops_FAMILY_cases.cc beside it; the catalogue holds the
// order of the files and what the families' cases share.
#pragma once

#include <cstddef>
#include <cstdint>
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
std::span<const CaseFile> Catalogue();

// One vector row per case: "name", "op", the inputs and this library's outputs. Stops the process
// if a case is malformed (a fault of the catalogue, which the tests rule out).
std::vector<Row> RowsOf(const CaseFile& file);

// ---- What the families' cases share ------------------------------------------------------------

// The texts joined.
template <class... Parts>
std::string Cat(const Parts&... parts) {
  std::string out;
  (out.append(std::string_view(parts)), ...);
  return out;
}

// `piece` written `n` times.
std::string Repeat(std::string_view piece, std::size_t n);

// The bytes of `text` as hex.
std::string HexOf(std::string_view text);

// The bytes 0, 1, 2, ... as hex, `n` of them.
std::string Counting(std::size_t n);

// The order r of the BLS12-381 subgroups, 32 bytes, and the base-field modulus p, 48 bytes.
inline constexpr std::string_view kR =
    "73eda753299d7d483339d80809a1d80553bda402fffe5bfeffffffff00000001";
inline constexpr std::string_view kP =
    "1a0111ea397fe69a4b1ba7b6434bacd764774b84f38512bf6730d2a0f6b0f6241eabfffeb153ffffb9feffffffffaa"
    "ab";

// Byte 0 of `hex` with its three flag bits replaced by `flags` (0 to 7: compressed, infinity,
// sign from the high bit down).
std::string WithFlags(std::string hex, unsigned flags);

// The fixture voter i's secret key and public key (core/cert/fixtures.h), made once in a corpus
// run (FixtureRun), as hex.
std::string FixtureSk(std::int64_t i);
std::string FixturePk(std::int64_t i);

// ---- The cases of each file, made by its family
// --------------------------------------------------

namespace ops {

std::vector<Case> ThresholdCases();    // thresholds.json (ops_thresholds.cc)
std::vector<Case> VoteMessageCases();  // vote_message_forms.json (ops_cert_cases.cc)
std::vector<Case> BlsKeyCases();       // bls_keys.json (ops_bls_cases.cc)
std::vector<Case> BlsDecodeCases();    // bls_decode.json (ops_bls_cases.cc)
std::vector<Case> BatchCases();        // batch_verify.json (ops_bls_cases.cc)
std::vector<Case> NodeIDCases();       // node_id.json (ops_ids.cc)
std::vector<Case> Cb58Cases();         // cb58.json (ops_ids.cc)
std::vector<Case> HexCases();          // hex.json (ops_ids.cc)
std::vector<Case> CertDecodeCases();   // cert_decode.json (ops_cert_cases.cc)
std::vector<Case> CertPolicyCases();   // cert_policy.json (ops_cert_cases.cc)
std::vector<Case> KeyTableCases();     // key_table.json (ops_cert_cases.cc)
std::vector<Case> ProfileCases();      // profiles.json (ops_profiles.cc)

}  // namespace ops

}  // namespace pellar::cases
