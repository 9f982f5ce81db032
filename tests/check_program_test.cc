// Runs the built pellar-check program as a user would: on the corpus pellar writes, on copies
// with planted differences, and on malformed and hostile files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "pellar/core/corpora.h"
#include "pellar/json.h"
#include "pellar/json_reader.h"
#include "testing/files.h"
#include "testing/process.h"

namespace {

namespace fs = std::filesystem;
using qor::testing::Outcome;
using qor::testing::ReadFile;
using qor::testing::RunProgram;

void WriteFile(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// The six canonical files, by name, built once.
const std::map<std::string, std::string>& Canonical() {
  static const auto* files = [] {
    auto* m = new std::map<std::string, std::string>;
    for (const pellar::Corpus& c : pellar::Corpora())
      (*m)[std::string(c.file)] = pellar::EncodeRows(c.generate());
    return m;
  }();
  return *files;
}

class CheckProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/pellar-check-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    corpus_ = dir_ / "corpus";
    fs::create_directory(corpus_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  void WriteCanonical() {
    for (const auto& [name, bytes] : Canonical()) WriteFile(corpus_ / name, bytes);
  }

  // Runs pellar-check with `args`; `before_exec` may change its standard output.
  Outcome Check(const std::vector<std::string>& args, std::function<void()> before_exec = {}) {
    return RunProgram({PELLAR_CHECK_BINARY, "pellar-check", args, {}, std::move(before_exec)},
                      dir_);
  }

  fs::path dir_, corpus_;
};

TEST_F(CheckProgramTest, TheCorpusPellarWritesAgrees) {
  ASSERT_EQ(RunProgram({PELLAR_BINARY, {}, {"-out", corpus_.string()}, {}, {}}, dir_).status, 0);

  const Outcome text = Check({corpus_});
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.out, "summary: 0 findings; 6 of 6 corpus files agree\n");
  EXPECT_EQ(text.err, "");
  const Outcome json = Check({"-json", corpus_});
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(json.out, "[]\n");
}

// An edit of one canonical file; no edit removes the file.
struct Plant {
  std::string file;
  std::function<void(std::string&)> edit;
  std::string findings;  // the lines it must cause, without "FILE: "
};

std::function<void(std::string&)> Replace(std::string from, std::string to) {
  return [from, to](std::string& s) {
    const std::size_t at = s.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    s.replace(at, from.size(), to);
  };
}

// Overwrites byte `offset` of the first "wire" of the file.
std::function<void(std::string&)> WireByte(std::size_t offset, std::string hex) {
  return [offset, hex](std::string& s) {
    const std::size_t at = s.find("\"wire\": \"");
    ASSERT_NE(at, std::string::npos);
    s.replace(at + 9 + 2 * offset, 2, hex);
  };
}

// One planted difference per kind of finding. The plants are checked in as few runs as possible,
// no two in the same file in one run, and each run's output is compared whole.
TEST_F(CheckProgramTest, PlantedDifferencesAreNamedAtFileRowKeyAndField) {
  const std::vector<Plant> plants = {
      {"vote_message.json", Replace("090a0b0c", "090a0b0d"),
       "row 0 \"full/accept\": message byte 64: Round (bytes 61 to 64): got 090a0b0d, want "
       "090a0b0c"},
      {"cert_wire.json", WireByte(301, "01"),
       "row 0 \"wire/single\": wire byte 301: vote 0 signature length (bytes 301 to 304): got "
       "01000008, want 00000008"},
      {"cert_wire.json", WireByte(40, "ff"),
       "row 0 \"wire/single\": wire byte 40: Position.Height (bytes 36 to 43): got "
       "01020304ff060708, want 0102030405060708"},
      {"cert_verify.json",
       [](std::string& s) {  // the first certificate one byte short
         const std::size_t end = s.find('"', s.find("\"wire\": \"") + 9);
         s.erase(end - 2, 2);
       },
       "row 0 \"verify/ok_1\": wire: 400 bytes, want 401; the first 400 agree; wire byte 400 is "
       "in vote 0 signature (bytes 305 to 400)"},
      {"cert_verify.json", Replace("\"expect\": \"role\"", "\"expect\": \"tier\""),
       "row 6 \"refuse/role\": expect: got \"tier\", want \"role\""},
      {"cert_verify.json",
       [](std::string& s) { s.erase(s.rfind(",\n  {"), s.rfind("\n]") - s.rfind(",\n  {")); },
       "rows: got 19, want 20\n"
       "row 19 \"refuse/empty_signature\": missing"},
      {"committee.json", [](std::string& s) { s.pop_back(); }, "form: missing final line feed"},
      {"committee.json", Replace("\n  {", "\n\t{"),
       "form: line 2, column 1: whitespace differs from the two-space indented layout: got "
       "\"\\t\", want \"  \""},
      {"committee.json",
       Replace("\"n\": 4,\n    \"vesk_quorum\": 3,", "\"n\": 4,\n    \"vesk_quorum\": 4,"),
       "row 4: vesk_quorum: got 4, want 3"},
      {"stake_floor.json", Replace("\"total\": 100,", "\"total\": 1e2,"),
       "form: line 79, column 14: integer 100 written as 1e2"},
      {"stake_floor.json",
       Replace("\"half_floor\": 0,\n    \"total\": 0,", "\"total\": 0,\n    \"half_floor\": 0,"),
       "form: line 4, column 5: key \"half_floor\" follows \"total\"; keys go in ascending byte "
       "order"},
      {"stake_floor.json", nullptr, "missing"},
      {"vote_signature.json", Replace("\"vote_sig/1\"", "\"vote_sig\\u002f1\""),
       "form: line 11, column 13: text written \"vote_sig\\u002f1\", which the corpus writes "
       "\"vote_sig/1\""},
      {"vote_signature.json", Replace("\"pk\": \"", "\"pk\": \"Z"),
       "row 0 \"vote_sig/0\": pk: not lower-case hex text: character 0 is 'Z'"},
      {"vote_message.json", Replace("\"round\": 151653132", "\"rnd\": 151653132"),
       "row 0 \"full/accept\": unexpected key \"rnd\"\n"
       "row 0 \"full/accept\": round: missing"},
      {"vote_message.json", Replace("\n]\n", ",\n  {\n    \"name\": \"extra\"\n  }\n]\n"),
       "rows: got 4, want 3\n"
       "row 3 \"extra\": unexpected row"},
      {"cert_wire.json", Replace("\"length\": 313,", "\"length\": \"313\","),
       "row 0 \"wire/single\": length: got \"313\", want 313"},
      {"cert_wire.json", [](std::string& s) { s.resize(100); },
       "invalid JSON: line 4, column 11: a string without its closing quote"},
  };

  std::vector<bool> done(plants.size());
  for (bool more = true; more;) {
    more = false;
    std::vector<const Plant*> run;
    for (std::size_t i = 0; i < plants.size(); ++i) {
      bool taken = false;
      for (const Plant* p : run) taken = taken || p->file == plants[i].file;
      if (done[i] || taken) continue;
      done[i] = true;
      run.push_back(&plants[i]);
    }
    if (run.empty()) break;
    more = true;

    fs::remove_all(corpus_);
    fs::create_directory(corpus_);
    WriteCanonical();
    std::map<std::string, std::string> lines;  // by file
    std::size_t count = 0;
    for (const Plant* p : run) {
      if (p->edit) {
        std::string bytes = Canonical().at(p->file);
        p->edit(bytes);
        WriteFile(corpus_ / p->file, bytes);
      } else {
        fs::remove(corpus_ / p->file);
      }
      std::istringstream in(p->findings);
      for (std::string line; std::getline(in, line); ++count)
        lines[p->file] += p->file + ": " + line + "\n";
    }
    std::string want;
    for (const pellar::Corpus& c : pellar::Corpora()) want += lines[std::string(c.file)];
    want += "summary: " + std::to_string(count) + (count == 1 ? " finding; " : " findings; ") +
            std::to_string(6 - run.size()) + " of 6 corpus files agree\n";

    const Outcome r = Check({corpus_});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, want);
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(CheckProgramTest, UnexpectedFilesAndJsonOutput) {
  WriteCanonical();
  WriteFile(corpus_ / "notes.txt", "");
  std::string wire = Canonical().at("cert_wire.json");
  WireByte(301, "01")(wire);
  WriteFile(corpus_ / "cert_wire.json", wire);

  const Outcome text = Check({corpus_});
  EXPECT_EQ(text.status, 1);
  EXPECT_EQ(text.out,
            "cert_wire.json: row 0 \"wire/single\": wire byte 301: vote 0 signature length (bytes "
            "301 to 304): got 01000008, want 00000008\n"
            "notes.txt: unexpected file\n"
            "summary: 2 findings; 5 of 6 corpus files agree\n");

  const Outcome json = Check({"-json", corpus_});
  EXPECT_EQ(json.status, 1);
  const auto doc = pellar::ReadJson(json.out);
  ASSERT_TRUE(doc.has_value()) << doc.error().Text();
  ASSERT_EQ(doc->items.size(), 2u);
  const pellar::Json& f = doc->items[0];
  EXPECT_EQ(f["file"].text, "cert_wire.json");
  EXPECT_EQ(f["kind"].text, "value");
  EXPECT_EQ(f["row"].text, "0");
  EXPECT_EQ(f["name"].text, "wire/single");
  EXPECT_EQ(f["key"].text, "wire");
  EXPECT_EQ(f["byte"].text, "301");
  EXPECT_EQ(f["field"].text, "vote 0 signature length");
  EXPECT_EQ("cert_wire.json: " + f["text"].text + "\n",
            text.out.substr(0, text.out.find('\n') + 1));
  EXPECT_EQ(doc->items[1]["kind"].text, "unexpected_file");
}

// Hostile and malformed files are findings (status 1), read within bounded memory: a file above
// the size limit is refused unread, nesting stops at the depth limit, and a file of tiny values
// stops at the value limit.
TEST_F(CheckProgramTest, MalformedFilesAreFindingsWithinBoundedMemory) {
  WriteCanonical();
  WriteFile(corpus_ / "vote_message.json", "");
  WriteFile(corpus_ / "committee.json", std::string(1'000'000, '[') + std::string(1'000'000, ']'));
  WriteFile(corpus_ / "cert_verify.json", std::string("\"").append(10 << 20, 'a').append("\""));
  WriteFile(corpus_ / "stake_floor.json",
            std::string("\"").append((4 << 20) - 3, 'a').append("\"\n"));
  std::string zeros = "[";
  for (int i = 0; i < 200'000; ++i) zeros += "0,";
  zeros += "0]";
  WriteFile(corpus_ / "vote_signature.json", zeros);
  WriteFile(corpus_ / "cert_wire.json", Canonical().at("cert_wire.json").substr(0, 5000));

  const Outcome r = Check({corpus_});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "vote_message.json: invalid JSON: line 1, column 1: expected a value, found end of "
            "input\n"
            "vote_signature.json: JSON beyond the reader's limits: line 1, column 262144: more "
            "than 131072 values\n"
            "stake_floor.json: not an array of rows: got a string\n"
            "committee.json: JSON beyond the reader's limits: line 1, column 65: nesting deeper "
            "than 64 levels\n"
            "cert_wire.json: invalid JSON: line 63, column 50: a string without its closing "
            "quote\n"
            "cert_verify.json: too large: 10485762 bytes, the limit is 4194304\n"
            "summary: 6 findings; 0 of 6 corpus files agree\n");
  EXPECT_EQ(r.err, "");
  // Peak resident memory, sanitizers included; the files alone add up to 17 MB.
  EXPECT_LT(r.maxrss_kib, 256 * 1024) << r.maxrss_kib << " KB";
  RecordProperty("maxrss_kib", std::to_string(r.maxrss_kib));
}

// The JSON Schemas under schemas/ accept the corpus and refuse mutated rows, by the independent
// validator of python3-jsonschema (tests/schemas_test.py says which mutation was let through).
TEST_F(CheckProgramTest, SchemasAcceptTheCorpusAndRefuseMutatedRows) {
  WriteCanonical();
  const std::string script = PELLAR_SOURCE_DIR "/tests/schemas_test.py";
  const std::string schemas = PELLAR_SOURCE_DIR "/schemas";
  // Debian's python3-jsonschema belongs to the system interpreter, which a python3 earlier in PATH
  // (a pyenv shim, a virtual environment) may not see.
  const std::string python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  const Outcome r = RunProgram({python, {}, {script, schemas, corpus_.string()}, {}, {}}, dir_);
  const int status = r.status;
  if (status == 77 || status == 127) {
    GTEST_SKIP() << (status == 77
                         ? "python3-jsonschema is not installed (scripts/setup installs it)"
                         : "python3 is not installed");
  }
  EXPECT_EQ(status, 0) << r.out << r.err;
}

// The extended suite: pellar's files and manifest agree; a changed text, a changed hex value and a
// manifest that lists another digest are named by file, row, key and, for hex, the byte; the
// schemas accept the files. The core suite may share the directory.
TEST_F(CheckProgramTest, ExtendedSuiteAgreesAndDifferencesAreNamed) {
  ASSERT_EQ(RunProgram(
                {PELLAR_BINARY, {}, {"-suite", "extended", "-out", corpus_.string()}, {}, {}}, dir_)
                .status,
            0);
  const Outcome agree = Check({"-suite", "extended", corpus_});
  EXPECT_EQ(agree.status, 0);
  EXPECT_EQ(agree.out, "summary: 0 findings; 14 of 14 corpus files agree\n");
  // With the core suite written beside it, each suite's check knows the other's files.
  ASSERT_EQ(RunProgram({PELLAR_BINARY, {}, {"-out", corpus_.string()}, {}, {}}, dir_).status, 0);
  WriteFile(corpus_ / "notes.txt", "");
  for (const std::string suite : {"core", "extended"}) {
    const Outcome both = Check({"-suite", suite, corpus_});
    EXPECT_EQ(both.status, 1) << suite;
    EXPECT_EQ(both.out, "notes.txt: unexpected file\nsummary: 1 finding; " +
                            std::string(suite == "core" ? "6 of 6" : "14 of 14") +
                            " corpus files agree\n");
  }
  fs::remove(corpus_ / "notes.txt");

  // The schema script checks the core files too: they go beside the extended directory.
  const fs::path core = dir_ / "core";
  fs::create_directory(core);
  for (const auto& [name, bytes] : Canonical()) WriteFile(core / name, bytes);
  const std::string python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  const Outcome schemas =
      RunProgram({python,
                  {},
                  {PELLAR_SOURCE_DIR "/tests/schemas_test.py", PELLAR_SOURCE_DIR "/schemas",
                   core.string(), corpus_.string()},
                  {},
                  {}},
                 dir_);
  if (schemas.status != 77 && schemas.status != 127) {
    EXPECT_EQ(schemas.status, 0) << schemas.out << schemas.err;
  }

  const auto edit = [&](const std::string& file, const std::string& from, const std::string& to) {
    std::string bytes = ReadFile(corpus_ / file);
    const std::size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    bytes.replace(at, from.size(), to);
    WriteFile(corpus_ / file, bytes);
  };
  edit("cb58.json", "\"4h3cAa8JbE\"", "\"4h3cAa8JbF\"");
  edit("cert_policy.json", "have 4 need 5", "have 4 need 6");
  edit("operations.json", "\"first_invalid:u32\"", "\"first_invalid:u64\"");
  edit("manifest.json", "\"format_version\": 1", "\"format_version\": 2");
  const Outcome differ = Check({"-suite", "extended", corpus_});
  EXPECT_EQ(differ.status, 1);
  EXPECT_EQ(
      differ.out,
      "cb58.json: row 1 \"cb58_encode/abc\": text: got \"4h3cAa8JbF\", want \"4h3cAa8JbE\"\n"
      "cert_policy.json: row 11 \"cert_verify/below_threshold\": error: got \"chain: distinct "
      "accept votes below quorum threshold (alpha): have 4 need 6\", want \"chain: distinct "
      "accept votes below quorum threshold (alpha): have 4 need 5\"\n"
      "operations.json: row 14 \"batch_verify\": outputs: got \"first_invalid:u64\", want "
      "\"first_invalid:u32\"\n"
      "manifest.json: row 0: format_version: got 2, want 1\n"
      "summary: 4 findings; 10 of 14 corpus files agree\n")
      << differ.out;
}

TEST_F(CheckProgramTest, UnreadableDirectoryIsStatusTwo) {
  const Outcome r = Check({(dir_ / "absent").string()});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "pellar-check: read " + (dir_ / "absent").string() + ": no such file or directory\n");
}

// A report that cannot be written is a failure of its own (status 2 with the reason), never taken
// for an agreeing (0) or differing (1) corpus.
TEST_F(CheckProgramTest, UnwritableStandardOutputIsStatusTwo) {
  WriteCanonical();
  WriteFile(corpus_ / "notes.txt", "");  // one finding: the report is not empty either way
  const std::pair<std::string, std::function<void()>> outputs[] = {
      {"broken pipe",
       [] {
         int p[2];
         if (pipe(p) != 0) _exit(127);
         close(p[0]);
         dup2(p[1], 1);
         close(p[1]);
       }},
      {"no space left on device",
       [] {
         const int f = open("/dev/full", O_WRONLY);
         dup2(f, 1);
         close(f);
       }},
      {"bad file descriptor", [] { close(1); }},
  };
  for (const auto& [reason, setup] : outputs) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{corpus_}, std::vector<std::string>{"-json", corpus_}}) {
      SCOPED_TRACE(reason + (args.size() > 1 ? " -json" : ""));
      const Outcome r = Check(args, setup);
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.err, "write standard output: " + reason + "\n");
    }
  }
}

}  // namespace
