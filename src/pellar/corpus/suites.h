// The suites of the corpus and the files each holds, in the order pellar writes them and
// pellar-check reads them: the six core files, or the extended suite, the catalogue's files, the
// description of their operations (operations.json) and the manifest.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "pellar/core/corpora.h"
#include "pellar/flags.h"
#include "pellar/json.h"
#include "qor/errors/error.h"

namespace pellar {

enum class Suite { kCore, kExtended };

// The -suite flag, "core" (the default) or "extended", setting `*suite`. Any other name is a bad
// command line: "invalid value "NAME" for flag -suite: unknown suite (want core or extended)".
void SuiteFlag(Flags& flags, Suite* suite, std::string_view help);

// The files of `suite` that are generated on their own: for the extended suite the catalogue's
// files and operations.json, without the manifest, which is made from their rows.
std::vector<Corpus> SuiteFiles(Suite suite);

inline constexpr std::string_view kManifestFile = "manifest.json";
inline constexpr std::uint64_t kExtendedFormatVersion = 1;

// Generates the files of `suite` one by one and hands each to `take` with its rows; for the
// extended suite the manifest comes last, one row per file: "file", "format_version",
// "pellar_version" (the version that wrote it), "rows" (the row count) and "sha256" (the digest of
// the file's bytes as written). Stops at the first error `take` returns.
using TakeFile =
    std::function<qor::errors::Status(std::string_view file, const std::vector<Row>& rows)>;
[[nodiscard]] qor::errors::Status GenerateSuite(Suite suite, const TakeFile& take);

// The names of the files GenerateSuite hands over, in its order.
std::vector<std::string_view> SuiteFileNames(Suite suite);

}  // namespace pellar
