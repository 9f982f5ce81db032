#include "pellar/check/check.h"

#include <gtest/gtest.h>

#include <string>

#include "pellar/core/corpora.h"
#include "pellar/json_reader.h"

namespace pellar::check {
namespace {

// Fails closed by construction, and by its checks: every one-byte change of a canonical file is a
// difference the checker names (form, JSON, rows or values), never only "bytes differ".
TEST(CompareFileTest, EveryOneByteChangeIsNamed) {
  for (const Corpus& corpus : Corpora()) {
    if (corpus.file != "stake_floor.json" && corpus.file != "vote_message.json") continue;
    const std::vector<Row> rows = corpus.generate();
    const std::string canonical = EncodeRows(rows);
    EXPECT_TRUE(CompareFile(corpus.file, rows, canonical).empty()) << corpus.file;
    for (std::size_t i = 0; i < canonical.size(); ++i) {
      for (const char c : {' ', '0', 'a', '"', '\\'}) {
        if (canonical[i] == c) continue;
        std::string changed = canonical;
        changed[i] = c;
        const std::vector<Finding> findings = CompareFile(corpus.file, rows, changed);
        ASSERT_FALSE(findings.empty()) << corpus.file << " byte " << i << " to " << c;
        for (const Finding& f : findings) {
          ASSERT_NE(f.kind, Finding::Kind::kBytes) << corpus.file << " byte " << i << " to " << c;
        }
      }
    }
  }
}

// A long text written with an escape is quoted in its finding cut at a character, never inside
// one: the findings stay UTF-8 and encode as a JSON document.
TEST(CompareFileTest, LongEscapedTextIsCutAtACharacter) {
  for (const Corpus& corpus : Corpora()) {
    if (corpus.file != "vote_signature.json") continue;
    const std::vector<Row> rows = corpus.generate();
    std::string changed = EncodeRows(rows);
    std::string long_text = "\"";
    for (int i = 0; i < 40; ++i) long_text += "\xc3\xa9";  // e acute, two bytes
    long_text += "\\u0041\"";
    changed.replace(changed.find("\"vote_sig/1\""), 12, long_text);
    const std::vector<Finding> findings = CompareFile(corpus.file, rows, changed);
    ASSERT_FALSE(findings.empty());
    const std::string report = EncodeFindings(findings);
    EXPECT_TRUE(ReadJson(report).has_value()) << report;
  }
}

}  // namespace
}  // namespace pellar::check
