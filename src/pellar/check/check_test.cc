#include "pellar/check/check.h"

#include <gtest/gtest.h>

#include <string>

#include "pellar/corpora.h"

namespace pellar::check {
namespace {

// Fails closed by construction, and by its checks: every one-byte change of a canonical file is a
// difference the checker names (form, JSON, rows or values), never only "bytes differ".
TEST(CompareFileTest, EveryOneByteChangeIsNamed) {
  for (const Corpus& corpus : corpora()) {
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
          ASSERT_NE(f.kind, "bytes") << corpus.file << " byte " << i << " to " << c;
        }
      }
    }
  }
}

}  // namespace
}  // namespace pellar::check
