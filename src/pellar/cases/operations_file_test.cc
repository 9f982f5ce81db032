#include "pellar/cases/operations_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "pellar/cases/catalogue.h"
#include "pellar/cases/random.h"
#include "pellar/core/cert/fixtures.h"
#include "testing/files.h"
#include "testing/rows.h"

namespace pellar::cases {
namespace {

using qor::testing::Text;

TEST(OperationsFileTest, EachOperationHasItsCasesInOneFile) {
  std::map<std::string_view, std::set<std::string_view>> files;
  for (const CaseFile& file : Catalogue()) {
    for (const Case& c : file.cases()) files[c.op->name].insert(file.file);
  }
  for (const Operation& op : Operations()) {
    EXPECT_EQ(files[op.name].size(), 1u)
        << op.name << " has cases in " << files[op.name].size() << " files";
  }
  // An operation with cases but missing from the registry's list would be written into its file
  // and left out of operations.json.
  for (const auto& [name, in] : files) {
    EXPECT_NE(FindOperation(name), nullptr)
        << name << " has cases in " << *in.begin() << " but is not in the registry's list "
        << "(kOperations, ops.cc)";
  }
}

// The family of an operation is the file that declares it.
TEST(OperationsFileTest, EachOperationIsDeclaredInItsFamilysFile) {
  std::map<std::string, std::string> sources;
  for (const Operation& op : Operations()) {
    const std::string path = PELLAR_SOURCE_DIR "/src/pellar/cases/ops_" + std::string(op.family);
    auto& text = sources[path];
    if (text.empty()) text = qor::testing::ReadFile(path + ".cc");
    const std::regex declared("const Operation \\w+\\{\\s*\"" + std::string(op.name) +
                              "\",\\s*kFamily,");
    EXPECT_TRUE(std::regex_search(text, declared))
        << op.name << " is not declared in " << path << ".cc";
  }
}

// The form of the rows that ports and bindings read: two written out whole.
TEST(OperationsFileTest, RowsDescribeEachOperation) {
  const FixtureRun run;
  const std::vector<Row> rows = OperationRows();
  ASSERT_EQ(rows.size(), Operations().size());
  std::map<std::string, Row> by_name;
  for (const Row& row : rows) by_name[Text(row, "name")] = row;
  EXPECT_EQ(by_name.at("batch_verify"),
            (Row{{"name", std::string("batch_verify")},
                 {"family", std::string("bls")},
                 {"file", std::string("batch_verify.json")},
                 {"inputs", std::string("message:hex pks:hexlist48 sigs:hexlist96")},
                 {"outputs", std::string("first_invalid:u32")},
                 {"sentinels", std::string()},
                 {"verdicts", std::string()}}));
  EXPECT_EQ(by_name.at("cert_verify").at("verdicts"),
            Value(std::string("ok: version:ErrQCVersion role:ErrQCType tier:ErrQCUnknownTier "
                              "threshold_zero:ErrQCThresholdZero no_votes:ErrQCNoVotes "
                              "order:ErrQCNotStrictlyIncreasing not_accept:ErrQCVoteNotAccept "
                              "signature:ErrQCSigInvalid below_threshold:ErrQCBelowThreshold")));
  EXPECT_EQ(by_name.at("to_short_id").at("sentinels"), Value(std::string("ErrInvalidHashLen")));
}

// An operation's sentinels hold every sentinel its refusals are or wrap: in the catalogue's cases,
// in the random requests pellar-diff sends (each operation's own and the catalogue's changed), and
// in the verdicts it names.
TEST(OperationsFileTest, RefusalsBeOrWrapOnlyTheOperationsSentinels) {
  constexpr int kDraws = 200;  // of each operation, half its own and half changed cases
  const FixtureRun run;
  const auto declares = [](const Operation& op, const qor::errors::Sentinel* s) {
    return std::find(op.sentinels.begin(), op.sentinels.end(), s) != op.sentinels.end();
  };
  const auto judge = [&](const Operation& op, const Row& request, const std::string& what) {
    const auto result = op.Call(request);
    ASSERT_TRUE(result || !result.error().Is(ErrMalformedCase))
        << op.name << " " << what << ": " << result.error().Text();
    if (result) return;
    for (const NamedSentinel& s : Sentinels()) {
      EXPECT_TRUE(!result.error().Is(*s.sentinel) || declares(op, s.sentinel))
          << op.name << " refuses " << what << " with " << s.name
          << ", not among its sentinels: " << result.error().Text();
    }
  };
  for (const CaseFile& file : Catalogue()) {
    for (const Case& c : file.cases()) judge(*c.op, c.inputs, c.name);
  }
  Random random(1);
  for (const Operation& op : Operations()) {
    for (int i = 0; i < kDraws; ++i) {
      const Row request = i % 2 == 0 ? op.random(random) : random.ChangedCatalogueCase(op);
      judge(op, request, EncodeLine(request));
    }
    for (const VerdictWord& v : op.verdicts) {
      EXPECT_TRUE(v.sentinel == nullptr || declares(op, v.sentinel)) << op.name << " " << v.word;
    }
    for (const qor::errors::Sentinel* s : op.sentinels) {
      EXPECT_TRUE(std::any_of(Sentinels().begin(), Sentinels().end(),
                              [&](const NamedSentinel& named) { return named.sentinel == s; }))
          << op.name << " declares a sentinel the table does not name: " << s->Text();
    }
  }
}

// The cells of a line of a Markdown table ("\\|" standing for a "|" inside a cell), trimmed.
std::vector<std::string> Cells(std::string line) {
  std::vector<std::string> cells;
  std::string cell;
  for (std::size_t i = 1; i + 1 < line.size(); ++i) {
    if (line[i] == '\\' && line[i + 1] == '|') {
      cell += line[++i];
    } else if (line[i] == '|') {
      cells.push_back(cell);
      cell.clear();
    } else {
      cell += line[i];
    }
  }
  cells.push_back(cell);
  for (std::string& c : cells) {
    c.erase(0, c.find_first_not_of(' '));
    c.erase(c.find_last_not_of(' ') + 1);
  }
  return cells;
}

// The keys a cell of docs/diff.md lists, as operations.json writes them ("NAME:KIND" separated by
// spaces): "`NAME` KIND" items, "`NAME`" items of the kind `kind`, and a record's keys ("the
// position's keys"), separated by commas; notes in parentheses are no keys.
std::string KeysOf(const std::string& cell, const std::map<std::string, std::string>& records,
                   const std::string& kind = "") {
  const std::string plain = std::regex_replace(cell, std::regex(R"( ?\([^)]*\))"), "");
  const std::regex item(R"(^`([a-z0-9_]+)`(?: ([a-z0-9]+))?$)");
  std::string words;
  std::size_t start = 0;
  while (start <= plain.size()) {
    const std::size_t comma = std::min(plain.find(", ", start), plain.size());
    const std::string part = plain.substr(start, comma - start);
    start = comma + 2;
    std::smatch m;
    std::string word;
    if (records.contains(part)) {
      word = records.at(part);
    } else if (std::regex_match(part, m, item)) {
      word = m[1].str() + ":" + (m[2].matched ? m[2].str() : kind);
    } else {
      word = "{" + part + "}";  // differs from every key list, and shows what was not read
    }
    if (!words.empty()) words += ' ';
    words += word;
  }
  return words;
}

// docs/diff.md lists every operation with its keys and their kinds, in the registry's order, as
// operations.json does; the records some take are listed in tables of their own below it.
TEST(OperationsFileTest, DiffGuideListsEachOperationsKeys) {
  struct Table {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
  };
  std::vector<Table> tables;
  std::istringstream guide(qor::testing::ReadFile(PELLAR_SOURCE_DIR "/docs/diff.md"));
  for (std::string line, previous; std::getline(guide, line); previous = line) {
    if (!line.starts_with('|')) continue;
    if (!previous.starts_with('|')) {
      tables.push_back({Cells(line), {}});
    } else if (!line.starts_with("|---")) {
      tables.back().rows.push_back(Cells(line));
    }
  }
  std::map<std::string, std::string> records;  // "the position's keys": its keys
  for (const Table& t : tables) {
    if (t.header.size() != 2 || t.header[0] != "Kind" || !t.header[1].ends_with(" keys")) continue;
    std::string name = t.header[1];
    name[0] = 't';
    for (const auto& row : t.rows) {
      const std::string keys = KeysOf(row.at(1), records, row.at(0));
      std::string& all = records[name];
      all.append(all.empty() ? "" : " ").append(keys);
    }
  }
  using Listing = std::array<std::string, 3>;  // the operation, its inputs, its outputs
  std::vector<Listing> listed;
  for (const Table& t : tables) {
    if (t.header != std::vector<std::string>{"Operation", "Inputs", "Outputs"}) continue;
    for (const auto& row : t.rows) {
      const std::string& op = row.at(0);  // `NAME`
      listed.push_back({op.substr(1, op.size() - std::min<std::size_t>(op.size(), 2)),
                        KeysOf(row.at(1), records), KeysOf(row.at(2), records)});
    }
  }
  const FixtureRun run;
  const std::vector<Row> rows = OperationRows();
  for (std::size_t i = 0; i < std::max(listed.size(), rows.size()); ++i) {
    const Listing want = i < rows.size() ? Listing{Text(rows[i], "name"), Text(rows[i], "inputs"),
                                                   Text(rows[i], "outputs")}
                                         : Listing{};
    EXPECT_EQ(i < listed.size() ? listed[i] : Listing{}, want)
        << "row " << i << " of the operations table, against operations.json's";
  }
}

}  // namespace
}  // namespace pellar::cases
