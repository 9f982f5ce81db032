// The corpus files in the order they are written, each with the generator that fills it: the six
// core files, and the extended suite written from the catalogue of cases with its manifest.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "pellar/json.h"

namespace pellar {

struct Corpus {
  std::string_view file;
  std::function<std::vector<Row>()> generate;
};

// The six core files.
std::span<const Corpus> corpora();

// core: the six files; extended: the catalogue's files, then manifest.json.
enum class Suite { kCore, kExtended };

// The files of `suite` that are generated on their own: for the extended suite the catalogue's
// files, without the manifest, which is made from their rows (manifestRow).
std::vector<Corpus> suiteFiles(Suite suite);

inline constexpr std::string_view kManifestFile = "manifest.json";
inline constexpr std::uint64_t kExtendedFormatVersion = 1;

// The manifest's row for one extended file: "file", "format_version", "rows" (the row count) and
// "sha256" (the digest of the file's bytes as written).
Row manifestRow(std::string_view file, const std::vector<Row>& rows);

}  // namespace pellar
