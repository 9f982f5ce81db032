// Runs the built pellar program as a user would, in fresh temporary directories, and checks its
// standard output, standard error, exit status and what it leaves on disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "qor/consensus/engine/chain/cert_codec.h"
#include "qor/consensus/engine/chain/key_table.h"
#include "qor/hex/hex.h"
#include "pellar/cert/corpora.h"
#include "pellar/cert/fixtures.h"
#include "pellar/corpora.h"
#include "pellar/json_reader.h"
#include "testing/files.h"

namespace {

namespace fs = std::filesystem;
using qor::testing::ReadFile;

struct Outcome {
  int status;
  std::string out, err;
};

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/pellar-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the program in dir_ with `args`; stdout and stderr go to files, as through a pipe they
  // are fully buffered.
  Outcome Pellar(const std::vector<std::string>& args, const std::string& program = PELLAR_BINARY) {
    const fs::path out = dir_ / ".stdout", err = dir_ / ".stderr";
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir_.c_str()) != 0) _exit(127);
      umask(022);
      const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(o, 1);
      dup2(e, 2);
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(PELLAR_BINARY, argv.data());
      _exit(127);
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    Outcome r{WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1, ReadFile(out), ReadFile(err)};
    fs::remove(out);
    fs::remove(err);
    return r;
  }

  // The files in `sub` (relative to dir_), sorted.
  std::vector<std::string> Files(const fs::path& sub = ".") {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_ / sub)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

// What a complete run prints on standard output, exactly.
const std::string kProgressLines =
    "  vote_message.json (3 rows)\n"
    "  vote_signature.json (3 rows)\n"
    "  stake_floor.json (22 rows)\n"
    "  committee.json (18 rows)\n"
    "  cert_wire.json (5 rows)\n"
    "  cert_verify.json (20 rows)\n";

std::vector<std::string> CorpusFiles() {
  std::vector<std::string> names;
  for (const auto& c : pellar::corpora()) names.emplace_back(c.file);
  std::sort(names.begin(), names.end());
  return names;
}

const std::string kUsage =
    "Usage of " PELLAR_BINARY
    ":\n  -out string\n    \tdirectory the corpus is written to (default \"vectors\")\n";

TEST_F(ProgramTest, WritesIntoVectorsByDefault) {
  fs::create_directory(dir_ / "vectors");
  const Outcome r = Pellar({});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kProgressLines);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Files("vectors"), CorpusFiles());
  for (const auto& name : CorpusFiles()) {
    const fs::path p = dir_ / "vectors" / name;
    const std::string body = ReadFile(p);
    EXPECT_TRUE(body.starts_with("[\n  {\n")) << name;
    EXPECT_TRUE(body.ends_with("\n]\n")) << name;
    EXPECT_EQ(fs::status(p).permissions(), fs::perms(0644)) << name;
  }
}

// Every row of cert_verify.json, judged again from the file alone: the committee rebuilt from
// "nodes" and "pubkeys", the certificate decoded from "wire", and the verdict recomputed.
TEST_F(ProgramTest, CertVerifyCorpusAgreesWithItself) {
  ASSERT_EQ(Pellar({"-out", "."}).status, 0);
  const auto rows = pellar::ReadJson(ReadFile(dir_ / "cert_verify.json"));
  ASSERT_TRUE(rows.has_value()) << rows.error().Text();
  ASSERT_EQ(rows->items.size(), 20u);
  for (const pellar::Json& row : rows->items) {
    const std::string& name = row["name"].text;
    const std::size_t n = std::stoul(row["set_size"].text);
    const auto nodes = qor::hex::Decode(row["nodes"].text);
    const auto pubkeys = qor::hex::Decode(row["pubkeys"].text);
    const auto wire = qor::hex::Decode(row["wire"].text);
    ASSERT_TRUE(nodes && pubkeys && wire) << name;
    ASSERT_EQ(nodes->size(), 20 * n) << name;
    ASSERT_EQ(pubkeys->size(), 48 * n) << name;

    std::vector<std::pair<qor::ids::NodeID, qor::Bytes>> keys;
    for (std::size_t i = 0; i < n; ++i) {
      qor::ids::NodeID id;
      std::copy_n(nodes->begin() + static_cast<std::ptrdiff_t>(20 * i), 20, id.bytes.begin());
      const auto pk = pubkeys->begin() + static_cast<std::ptrdiff_t>(48 * i);
      keys.emplace_back(id, qor::Bytes(pk, pk + 48));
    }
    const auto committee = qor::chain::KeyTable::FromCompressed(keys);
    ASSERT_TRUE(committee.has_value()) << name << ": " << committee.error().Text();
    const auto cert = qor::chain::UnmarshalBinary(*wire);
    ASSERT_TRUE(cert.has_value()) << name << ": " << cert.error().Text();
    EXPECT_EQ(std::to_string(cert->Votes.size()), row["vote_count"].text) << name;
    EXPECT_EQ(pellar::verdict(qor::chain::Verify(&*cert, &*committee, 0)), row["expect"].text)
        << name;
  }
}

TEST_F(ProgramTest, MissingDefaultDirectoryStopsBeforeAnyFile) {
  const Outcome r = Pellar({});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "open vectors/vote_message.json: no such file or directory\n");
  EXPECT_EQ(Files(), std::vector<std::string>{});
}

TEST_F(ProgramTest, OutputDirectoryForms) {
  struct Case {
    std::vector<std::string> args;
    std::string where;  // relative to dir_; "." is the working directory
  };
  const Case cases[] = {
      {{"-out", "d"}, "d"},
      {{"--out=d"}, "d"},
      {{"--out", "d/"}, "d"},
      {{"-out=d//"}, "d"},
      {{"-out", "missing/../d"}, "d"},
      {{"-out="}, "."},
      {{"word", "-out", "d"}, "vectors"},
      {{"--", "-out", "d"}, "vectors"},
  };
  for (const Case& c : cases) {
    fs::create_directory(dir_ / "d");
    fs::create_directory(dir_ / "vectors");
    const Outcome r = Pellar(c.args);
    EXPECT_EQ(r.status, 0) << c.args[0];
    EXPECT_EQ(r.out, kProgressLines);
    EXPECT_EQ(r.err, "");
    for (const auto& name : CorpusFiles()) {
      EXPECT_TRUE(fs::is_regular_file(dir_ / c.where / name)) << c.args[0] << " " << name;
    }
    for (const auto& name : CorpusFiles()) {
      fs::remove(dir_ / "d" / name);
      fs::remove(dir_ / "vectors" / name);
      fs::remove(dir_ / name);
    }
  }
}

TEST_F(ProgramTest, HelpAndCommandLineErrors) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {{"-h"}, 0, kUsage},
      {{"-help"}, 0, kUsage},
      {{"-x"}, 2, "flag provided but not defined: -x\n" + kUsage},
      {{"-out"}, 2, "flag needs an argument: -out\n" + kUsage},
      {{"---out", "d"}, 2, "bad flag syntax: ---out\n" + kUsage},
  };
  for (const Case& c : cases) {
    const Outcome r = Pellar(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0];
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(Files(), std::vector<std::string>{});
  }
}

TEST_F(ProgramTest, UsageNamesTheProgramAsInvoked) {
  const Outcome r = Pellar({"-h"}, "some/name");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.err.starts_with("Usage of some/name:\n")) << r.err;
}

TEST_F(ProgramTest, DirectoryInTheWayStopsAfterCompleteEarlierFiles) {
  const auto corpora = pellar::corpora();
  ASSERT_GE(corpora.size(), 3u);
  const std::string blocked(corpora[1].file);
  const std::string later(corpora[2].file);
  fs::create_directories(dir_ / "d" / blocked);
  std::ofstream(dir_ / "d" / later) << "old";

  const Outcome r = Pellar({"-out", "d"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, kProgressLines.substr(0, kProgressLines.find('\n') + 1));
  EXPECT_EQ(r.err, "open d/" + blocked + ": is a directory\n");
  EXPECT_TRUE(ReadFile(dir_ / "d" / std::string(corpora[0].file)).ends_with("]\n"));
  EXPECT_EQ(ReadFile(dir_ / "d" / later), "old");
}

TEST_F(ProgramTest, WriteFailureNamesTheOperation) {
  fs::create_directory(dir_ / "d");
  const std::string first(pellar::corpora()[0].file);
  fs::create_symlink("/dev/full", dir_ / "d" / first);
  const Outcome r = Pellar({"-out", "d"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "write d/" + first + ": no space left on device\n");
}

TEST_F(ProgramTest, UnwritableDirectory) {
  if (geteuid() == 0) GTEST_SKIP() << "root is not bound by permission bits";
  fs::create_directory(dir_ / "d");
  fs::permissions(dir_ / "d", fs::perms(0555));
  const Outcome r = Pellar({"-out", "d"});
  fs::permissions(dir_ / "d", fs::perms(0755));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "open d/" + std::string(pellar::corpora()[0].file) + ": permission denied\n");
}

TEST_F(ProgramTest, OutputThatIsAFileNotADirectory) {
  std::ofstream(dir_ / "f") << "x";
  const Outcome r = Pellar({"-out", "f"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "open f/" + std::string(pellar::corpora()[0].file) + ": not a directory\n");
}

TEST_F(ProgramTest, TwoRunsWriteIdenticalBytes) {
  fs::create_directory(dir_ / "a");
  ASSERT_EQ(Pellar({"-out", "a"}).status, 0);
  std::vector<std::string> first;
  for (const auto& name : CorpusFiles()) first.push_back(ReadFile(dir_ / "a" / name));
  ASSERT_EQ(Pellar({"-out", "a"}).status, 0);
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(ReadFile(dir_ / "a" / CorpusFiles()[i]), first[i]) << CorpusFiles()[i];
  }
}

}  // namespace
