// pellar-check's comparison of a candidate corpus with the canonical one, which it builds in
// memory with the generators (writing nothing).
//
// Each difference is one Finding. Its text, printed after "FILE: ", names what differs in the
// engine's words: a missing or unexpected file; a file too large to read or not valid JSON (with
// line and column); form differences that leave every value unchanged (whitespace and
// indentation, the final line feed, key order, escaping, integers written as floats or with an
// exponent); a different row count; then, row by row (named by "name" where rows have one) and key
// by key, both values, and for hex keys the first differing byte and the field that holds it.
// The check fails closed: bytes that differ from the canonical file always give a finding, the
// last resort being "bytes differ from the canonical file at line L, column C".
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pellar/corpus/suites.h"
#include "pellar/json.h"
#include "qor/errors/error.h"

namespace pellar::check {

// Candidate files above this size are refused unread: the largest canonical file is about
// 93 KB (cert_decode.json of the extended suite).
inline constexpr std::size_t kMaxFileSize = 4 << 20;

// At most this many findings are kept per file; a last finding counts the rest.
inline constexpr std::size_t kMaxFindingsPerFile = 100;

struct Finding {
  // What differs; Name gives each kind's word in the outputs.
  enum class Kind {
    kMissingFile,
    kUnexpectedFile,
    kNotRegularFile,
    kTooLarge,
    kInvalidJson,
    kJsonLimit,
    kForm,
    kNotArray,
    kRowCount,
    kMissingRow,
    kUnexpectedRow,
    kRowOrder,
    kNotObject,
    kMissingKey,
    kUnexpectedKey,
    kRepeatedKey,
    kValue,
    kBytes,  // the last resort: no other check names the difference
    kMore,   // the findings of a file past the per-file limit, counted
  };

  std::string file;
  Kind kind;
  std::string text;  // the line after "FILE: "
  // Where, when it applies.
  std::optional<std::size_t> line, column, row, byte;
  std::string name, key, field;
};

// Compares the bytes of one candidate file with the canonical rows of the file `file`.
std::vector<Finding> CompareFile(std::string_view file, const std::vector<Row>& canonical,
                                 std::string_view candidate);

// Checks the directory `dir` against the canonical files of `suite`, in corpus order (for the
// extended suite its files, then manifest.json), then reports every other entry of `dir` as
// unexpected, by name; the other suite's files are not unexpected (both suites may share a
// directory), and are left to a check with that suite. An error (status 2) only when `dir` or a
// candidate file cannot be read; everything about the candidate's content is a finding.
[[nodiscard]] qor::errors::Result<std::vector<Finding>> CheckDirectory(const std::string& dir,
                                                                       Suite suite = Suite::kCore);

// The kind's word in the -json output: "missing_file", "form", "row_count", "value", ...
std::string_view Name(Finding::Kind kind);

// "FILE: TEXT".
std::string Line(const Finding& finding);

// The last line of the text output: "summary: ..." with the number of findings and of the files
// of `suite` that agree.
std::string Summary(const std::vector<Finding>& findings, Suite suite = Suite::kCore);

// The -json output: one row per finding, with the keys that apply.
std::string EncodeFindings(const std::vector<Finding>& findings);

}  // namespace pellar::check
