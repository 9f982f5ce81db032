/*
 * Lists the files of a suite and generates them in order, handing each to a callback. The core
 * suite reuses the core table; the extended one is built from the case catalogue and the
 * operations file, and gathers a manifest row per file on the way. GenerateSuite and
 * SuiteFileNames both walk SuiteFiles and add the manifest last, so the two must stay in step.
 */
#include "pellar/corpus/suites.h"

#include <string>

#include "pellar/cases/catalogue.h"
#include "pellar/cases/operations_file.h"
#include "pellar/version.h"
#include "qor/crypto/hash/hash.h"
#include "qor/hex/hex.h"

namespace pellar {

namespace {

// The digest is taken over EncodeRows(rows), so it matches the file on disk only while the writer
// encodes rows the same way.
Row ManifestRow(std::string_view file, const std::vector<Row>& rows) {
  const std::string bytes = EncodeRows(rows);
  const auto digest = qor::hash::ComputeHash256Array(
      qor::ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  return Row{{"file", std::string(file)},
             {"format_version", kExtendedFormatVersion},
             {"pellar_version", std::string(kVersion)},
             {"rows", std::uint64_t{rows.size()}},
             {"sha256", qor::hex::Encode(digest)}};
}

}  // namespace

void SuiteFlag(Flags& flags, Suite* suite, std::string_view help) {
  flags.Value(
      "suite", "core", help,
      [suite](std::string_view name) {
        // A rejected name returns before the assignment, so *suite keeps its old value.
        if (name != "core" && name != "extended") return false;
        *suite = name == "core" ? Suite::kCore : Suite::kExtended;
        return true;
      },
      "unknown suite (want core or extended)");
}

std::vector<Corpus> SuiteFiles(Suite suite) {
  if (suite == Suite::kCore) return {Corpora().begin(), Corpora().end()};
  std::vector<Corpus> files;
  for (const cases::CaseFile& f : cases::Catalogue()) {
    // The lambda refers to the catalogue's entry without copying it, so the entry must outlive the
    // returned list.
    files.push_back({f.file, [&f] { return cases::RowsOf(f); }});
  }
  files.push_back({cases::kOperationsFile, cases::OperationRows});
  return files;
}

qor::errors::Status GenerateSuite(Suite suite, const TakeFile& take) {
  std::vector<Row> manifest;
  for (const Corpus& corpus : SuiteFiles(suite)) {
    const std::vector<Row> rows = corpus.generate();
    if (suite == Suite::kExtended) manifest.push_back(ManifestRow(corpus.file, rows));
    // An error from take ends the run here, so no manifest is handed over for a partial suite.
    if (auto taken = take(corpus.file, rows); !taken) return taken;
  }
  if (suite == Suite::kCore) return {};
  return take(kManifestFile, manifest);
}

std::vector<std::string_view> SuiteFileNames(Suite suite) {
  std::vector<std::string_view> names;
  for (const Corpus& corpus : SuiteFiles(suite)) names.push_back(corpus.file);
  if (suite == Suite::kExtended) names.push_back(kManifestFile);
  return names;
}

}  // namespace pellar
