// pellar-check's file comparison: the input is a corpus file chosen by its first byte and a
// candidate's bytes. The canonical bytes give no finding; any other bytes give at least one, named
// by the checker's own checks (never only the last-resort "bytes differ"), at most the per-file
// limit plus the count of the rest, each for the file compared; the findings encode as a corpus
// document.
#include <string>
#include <vector>

#include "check.h"
#include "pellar/check/check.h"
#include "pellar/core/corpora.h"
#include "pellar/json.h"
#include "pellar/json_reader.h"

using pellar::fuzz::Check;

namespace {

// The six canonical files' rows, made once: the certificate corpora sign votes.
const std::vector<std::vector<pellar::Row>>& Canonical() {
  static const auto* rows = [] {
    auto* all = new std::vector<std::vector<pellar::Row>>;
    for (const pellar::Corpus& c : pellar::Corpora()) all->push_back(c.generate());
    return all;
  }();
  return *rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t which = data[0] % pellar::Corpora().size();
  const std::string_view file = pellar::Corpora()[which].file;
  const std::vector<pellar::Row>& rows = Canonical()[which];
  const std::string_view candidate = pellar::fuzz::Text(data + 1, size - 1);

  const auto findings = pellar::check::CompareFile(file, rows, candidate);
  Check(findings.empty() == (candidate == pellar::EncodeRows(rows)),
        "check: a finding exactly when the bytes differ");
  Check(findings.size() <= pellar::check::kMaxFindingsPerFile + 1,
        "check: findings stop at the per-file limit");
  for (const pellar::check::Finding& f : findings) {
    Check(f.file == file, "check: findings name the file compared");
    Check(f.kind != pellar::check::Finding::Kind::kBytes,
          "check: every difference is named by what differs");
  }
  Check(pellar::ReadJson(pellar::check::EncodeFindings(findings)).has_value(),
        "check: findings encode as JSON");
  return 0;
}
