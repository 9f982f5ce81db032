/*
 * Lists the case files with the functions that generate their cases, and turns a file's cases into
 * rows by running them through the library. The remaining functions build hex inputs and fixture
 * keys for those cases.
 */
#include "pellar/cases/catalogue.h"

#include <utility>

#include "pellar/core/cert/fixtures.h"
#include "pellar/fatal.h"
#include "qor/crypto/bls/bls.h"
#include "qor/hex/hex.h"

namespace pellar::cases {

namespace {

namespace bls = qor::bls;
using qor::hex::Encode;

const CaseFile kCatalogue[] = {
    {"thresholds.json", ops::ThresholdCases},
    {"vote_message_forms.json", ops::VoteMessageCases},
    {"bls_keys.json", ops::BlsKeyCases},
    {"bls_decode.json", ops::BlsDecodeCases},
    {"batch_verify.json", ops::BatchCases},
    {"node_id.json", ops::NodeIDCases},
    {"cb58.json", ops::Cb58Cases},
    {"hex.json", ops::HexCases},
    {"cert_decode.json", ops::CertDecodeCases},
    {"cert_policy.json", ops::CertPolicyCases},
    {"key_table.json", ops::KeyTableCases},
    {"profiles.json", ops::ProfileCases},
};

}  // namespace

Case Operation::Case(std::string_view what, Row request) const {
  // The case keeps a pointer to this operation, which must therefore outlive it. An operation
  // named "sign" with "empty" gives the case name "sign/empty".
  return {Cat(name, "/", what), this, std::move(request)};
}

std::span<const CaseFile> Catalogue() { return kCatalogue; }

std::vector<Row> RowsOf(const CaseFile& file) {
  std::vector<Row> rows;
  for (Case& c : file.cases()) {
    // Must run before the inputs are moved into the row below. A refusal counts as output; an
    // error means a broken case, and the code after this relies on Fatal not returning.
    auto outputs = c.op->Run(c.inputs);
    if (!outputs) {
      Fatal(Cat("pellar: case ", c.name, " of ", file.file, ": ", outputs.error().Text()));
    }
    Row row = std::move(c.inputs);
    // merge keeps a value that is already there, so an input wins over an output of the same key.
    // "name" and "op" are assigned afterwards and do overwrite.
    row.merge(*outputs);
    row["name"] = std::move(c.name);
    row["op"] = std::string(c.op->name);
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string Repeat(std::string_view piece, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

std::string HexOf(std::string_view text) {
  return Encode(qor::ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string Counting(std::size_t n) {
  qor::Bytes b(n);
  // Counts up from 0 and wraps after 255: n = 3 gives 000102.
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i);
  return Encode(b);
}

// Replaces the top three bits of the first byte and keeps the lower five: a5 with flags 4 becomes
// 05 | 80 = 85. `hex` must be valid and hold at least one byte.
std::string WithFlags(std::string hex, unsigned flags) {
  qor::Bytes b = *qor::hex::Decode(hex);
  b[0] = static_cast<std::uint8_t>((b[0] & 0x1f) | (flags << 5));
  return Encode(b);
}

std::string FixtureSk(std::int64_t i) { return Encode(bls::SecretKeyToBytes(certKey(i))); }

std::string FixturePk(std::int64_t i) {
  return Encode(bls::PublicKeyToCompressedBytes(CertPublicKey(i)));
}

}  // namespace pellar::cases
