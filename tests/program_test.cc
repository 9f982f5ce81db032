// Runs the built pellar program as a user would, in fresh temporary directories, and checks its
// standard output, standard error, exit status and what it leaves on disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "pellar/core/cert/corpora.h"
#include "pellar/core/cert/fixtures.h"
#include "pellar/core/corpora.h"
#include "pellar/corpus/suites.h"
#include "pellar/json_reader.h"
#include "pellar/version.h"
#include "qor/consensus/engine/chain/cert_codec.h"
#include "qor/consensus/engine/chain/key_table.h"
#include "qor/crypto/hash/hash.h"
#include "qor/hex/hex.h"
#include "testing/files.h"
#include "testing/process.h"

namespace {

namespace fs = std::filesystem;
using qor::testing::Outcome;
using qor::testing::ReadFile;
using qor::testing::RunProgram;

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/pellar-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the program in dir_ with `args`; `before_exec` runs in the child just before the program
  // starts (to change its standard output or limits).
  Outcome Pellar(const std::vector<std::string>& args,
                 const std::function<void()>& before_exec = {},
                 const std::string& program = PELLAR_BINARY) {
    return RunProgram({PELLAR_BINARY, program, args, dir_, before_exec}, dir_);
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
  for (const auto& c : pellar::Corpora()) names.emplace_back(c.file);
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// The corpus files in the order they are written.
std::vector<std::string> FilesInWriteOrder() {
  std::vector<std::string> names;
  for (const auto& c : pellar::Corpora()) names.emplace_back(c.file);
  return names;
}

// The first `n` progress lines of a complete run.
std::string ProgressLines(std::size_t n) {
  std::size_t end = 0;
  for (std::size_t i = 0; i < n; ++i) end = kProgressLines.find('\n', end) + 1;
  return kProgressLines.substr(0, end);
}

std::string Sha256Hex(const std::string& bytes) {
  const auto digest = qor::hash::ComputeHash256Array(
      {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  return qor::hex::Encode(digest);
}

// File name to SHA-256 of the corpus as released, from the test data (sha256sum's format).
std::map<std::string, std::string> PinnedDigests(const char* list = "corpus.sha256") {
  std::map<std::string, std::string> pinned;
  std::ifstream in(std::string(PELLAR_TESTDATA_DIR "/") + list);
  std::string digest, name;
  while (in >> digest >> name) pinned[name] = digest;
  return pinned;
}

// Expects each of `names` in `dir` to be a regular file holding exactly the released bytes.
void ExpectReleased(const fs::path& dir, const std::vector<std::string>& names) {
  const auto pinned = PinnedDigests();
  for (const auto& name : names) {
    ASSERT_TRUE(pinned.contains(name)) << name;
    // Reading a FIFO left in place would block the test.
    if (!fs::is_regular_file(fs::symlink_status(dir / name))) {
      ADD_FAILURE() << name << " is not a regular file";
      continue;
    }
    EXPECT_EQ(Sha256Hex(ReadFile(dir / name)), pinned.at(name)) << name << " is not complete";
  }
}

const std::string kUsage =
    "Usage of " PELLAR_BINARY
    ":\n  -out string\n    \tdirectory the corpus is written to (default \"vectors\")\n"
    "  -suite string\n    \tthe files to write: core or extended (default \"core\")\n";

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
  const Outcome r = Pellar({"-h"}, {}, "some/name");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.err.starts_with("Usage of some/name:\n")) << r.err;
}

TEST_F(ProgramTest, EachProgramPrintsItsVersion) {
  for (const std::string program : {PELLAR_BINARY, PELLAR_CHECK_BINARY, PELLAR_DIFF_BINARY}) {
    const Outcome r = RunProgram({program, "", {"-version"}, dir_, {}}, dir_);
    const std::string name = fs::path(program).filename();
    EXPECT_EQ(r.status, 0) << name;
    EXPECT_EQ(r.out, name + " " + std::string(pellar::kVersion) + "\n");
    EXPECT_EQ(r.err, "") << name;
  }
}

TEST_F(ProgramTest, DirectoryInTheWayStopsAfterCompleteEarlierFiles) {
  const auto corpora = pellar::Corpora();
  ASSERT_GE(corpora.size(), 3u);
  const std::string blocked(corpora[1].file);
  const std::string later(corpora[2].file);
  fs::create_directories(dir_ / "d" / blocked);
  std::ofstream(dir_ / "d" / later) << "old";

  const Outcome r = Pellar({"-out", "d"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, ProgressLines(1));
  EXPECT_EQ(r.err, "rename d/" + blocked + ": is a directory\n");
  ExpectReleased(dir_ / "d", {std::string(corpora[0].file)});
  EXPECT_EQ(ReadFile(dir_ / "d" / later), "old");
  EXPECT_EQ(Files("d"), Sorted({std::string(corpora[0].file), blocked, later}));
}

TEST_F(ProgramTest, UnwritableDirectory) {
  if (geteuid() == 0) GTEST_SKIP() << "root is not bound by permission bits";
  fs::create_directory(dir_ / "d");
  fs::permissions(dir_ / "d", fs::perms(0555));
  const Outcome r = Pellar({"-out", "d"});
  fs::permissions(dir_ / "d", fs::perms(0755));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "open d/" + std::string(pellar::Corpora()[0].file) + ": permission denied\n");
}

TEST_F(ProgramTest, OutputThatIsAFileNotADirectory) {
  std::ofstream(dir_ / "f") << "x";
  const Outcome r = Pellar({"-out", "f"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "open f/" + std::string(pellar::Corpora()[0].file) + ": not a directory\n");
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

TEST_F(ProgramTest, CorpusMatchesThePinnedDigests) {
  const auto pinned = PinnedDigests();
  std::vector<std::string> pinned_names;
  for (const auto& [name, digest] : pinned) pinned_names.push_back(name);
  ASSERT_EQ(pinned_names, CorpusFiles()) << "tests/testdata/corpus.sha256 names other files";
  ASSERT_EQ(Pellar({"-out", "."}).status, 0);
  for (const auto& name : CorpusFiles()) {
    EXPECT_EQ(Sha256Hex(ReadFile(dir_ / name)), pinned.at(name))
        << name << " changed; if deliberately, update tests/testdata/corpus.sha256";
  }
}

// The extended suite as released, run twice: the same files, each with its pinned digest, listed
// with that digest and its row count in the manifest.
TEST_F(ProgramTest, ExtendedSuiteMatchesThePinnedDigests) {
  const auto pinned = PinnedDigests("extended.sha256");
  std::vector<std::string> names;
  for (const auto& [name, digest] : pinned) names.push_back(name);
  for (const char* sub : {"a", "b"}) {
    fs::create_directory(dir_ / sub);
    const Outcome r = Pellar({"-suite", "extended", "-out", sub});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Files(sub), names) << "tests/testdata/extended.sha256 names other files";
  }
  std::string progress;
  for (const pellar::Corpus& c : pellar::SuiteFiles(pellar::Suite::kExtended)) {
    progress += "  ";
    progress += c.file;
    progress += " (";
    const auto rows = pellar::ReadJson(ReadFile(dir_ / "a" / c.file));
    ASSERT_TRUE(rows.has_value()) << c.file;
    progress += std::to_string(rows->items.size()) + " rows)\n";
  }
  const auto manifest = pellar::ReadJson(ReadFile(dir_ / "a" / "manifest.json"));
  ASSERT_TRUE(manifest.has_value());
  for (const pellar::Json& entry : manifest->items) {
    const std::string& file = entry["file"].text;
    EXPECT_EQ(entry["sha256"].text, Sha256Hex(ReadFile(dir_ / "a" / file))) << file;
    const auto rows = pellar::ReadJson(ReadFile(dir_ / "a" / file));
    EXPECT_EQ(entry["rows"].text, std::to_string(rows->items.size())) << file;
    EXPECT_EQ(entry["pellar_version"].text, pellar::kVersion) << file;
  }
  EXPECT_EQ(manifest->items.size(), names.size() - 1);
  for (const auto& name : names) {
    EXPECT_EQ(ReadFile(dir_ / "a" / name), ReadFile(dir_ / "b" / name)) << name;
    EXPECT_EQ(Sha256Hex(ReadFile(dir_ / "a" / name)), pinned.at(name))
        << name << " changed; if deliberately, update tests/testdata/extended.sha256";
  }
  EXPECT_EQ(Pellar({"-suite", "extended", "-out", "a"}).out,
            progress + "  manifest.json (" + std::to_string(names.size() - 1) + " rows)\n");
}

// A failure while a file is written: the old file of that name keeps its bytes, the files before
// it are complete, nothing after it is written and no temporary file is left.
TEST_F(ProgramTest, FileSizeLimitKeepsTheOldFile) {
  const auto order = FilesInWriteOrder();
  const auto big = std::find(order.begin(), order.end(), "cert_wire.json");
  ASSERT_NE(big, order.end());
  const std::vector<std::string> before(order.begin(), big);
  fs::create_directory(dir_ / "d");
  const std::string old = "[\n  \"an older corpus file\"\n]\n";
  std::ofstream(dir_ / "d" / *big) << old;

  // Larger than every file before cert_wire.json, smaller than it.
  const Outcome r = Pellar({"-out", "d"}, [] {
    const rlimit limit{16384, 16384};
    setrlimit(RLIMIT_FSIZE, &limit);
  });
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "write d/" + *big + ": file too large\n");
  EXPECT_EQ(r.out, ProgressLines(before.size()));
  ExpectReleased(dir_ / "d", before);
  EXPECT_EQ(ReadFile(dir_ / "d" / *big), old);
  auto expected = before;
  expected.push_back(*big);
  EXPECT_EQ(Files("d"), Sorted(expected));
}

// A file system that fills up while the last file is written, on a small tmpfs in a private mount
// namespace; sized from the file lengths of a complete run, so the earlier files fit beside the
// old last file and the new last file does not.
TEST_F(ProgramTest, FullFileSystemKeepsTheOldFile) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
  const auto order = FilesInWriteOrder();
  fs::create_directory(dir_ / "ref");
  ASSERT_EQ(Pellar({"-out", "ref"}).status, 0);
  const auto page = static_cast<std::uintmax_t>(sysconf(_SC_PAGESIZE));
  auto pages = [&](const std::string& name) {
    return (fs::file_size(dir_ / "ref" / name) + page - 1) / page;
  };
  std::uintmax_t size = 1 + pages(order.back()) - 1;  // the old last file; one page short
  for (std::size_t i = 0; i + 1 < order.size(); ++i) size += pages(order[i]);
  const std::string old = "an older " + order.back() + "\n";

  // The child mounts the tmpfs at d, runs the program there and copies what it leaves into seen;
  // the mount ends with the child.
  const fs::path d = dir_ / "d", seen = dir_ / "seen", skip = dir_ / "skip";
  fs::create_directory(d);
  fs::create_directory(seen);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const std::string options = "size=" + std::to_string(size * page);
    const char* step = unshare(CLONE_NEWNS) != 0                                         ? "unshare"
                       : mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ? "private"
                       : mount("tmpfs", d.c_str(), "tmpfs", 0, options.c_str()) != 0     ? "mount"
                                                                                         : nullptr;
    if (step != nullptr) {
      std::ofstream(skip) << step << ": " << std::strerror(errno);
      _exit(0);
    }
    std::ofstream(d / order.back()) << old;
    const Outcome r = Pellar({"-out", "d"});
    std::ofstream(dir_ / "status") << r.status;
    std::ofstream(dir_ / "out") << r.out;
    std::ofstream(dir_ / "err") << r.err;
    for (const auto& e : fs::directory_iterator(d)) fs::copy(e.path(), seen / e.path().filename());
    _exit(0);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  ASSERT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0);
  if (fs::exists(skip)) GTEST_SKIP() << "no private tmpfs here: " << ReadFile(skip);

  EXPECT_EQ(ReadFile(dir_ / "status"), "2");
  EXPECT_EQ(ReadFile(dir_ / "err"), "write d/" + order.back() + ": no space left on device\n");
  EXPECT_EQ(ReadFile(dir_ / "out"), ProgressLines(order.size() - 1));
  ExpectReleased(seen, {order.begin(), order.end() - 1});
  EXPECT_EQ(ReadFile(seen / order.back()), old);
  EXPECT_EQ(Files("seen"), CorpusFiles());
}

// Whatever stands at a corpus name is replaced, never opened: a FIFO would block the program
// (the alarm turns that into a failure) and a dangling symlink would create its target.
TEST_F(ProgramTest, FifoAndDanglingSymlinkAreReplaced) {
  fs::create_directory(dir_ / "d");
  fs::create_directory(dir_ / "elsewhere");
  ASSERT_EQ(mkfifo((dir_ / "d" / "committee.json").c_str(), 0644), 0);
  fs::create_symlink("../elsewhere/target", dir_ / "d" / "cert_wire.json");
  const Outcome r = Pellar({"-out", "d"}, [] { alarm(120); });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  ExpectReleased(dir_ / "d", CorpusFiles());
  EXPECT_EQ(Files("d"), CorpusFiles());
  EXPECT_FALSE(fs::exists(dir_ / "elsewhere" / "target"));
}

// A progress line that cannot be written stops the program after the first file, with the reason;
// a closed standard output is never taken by a corpus file.
TEST_F(ProgramTest, FailedProgressLineStops) {
  struct Case {
    std::string what;
    std::function<void()> stdout_setup;
    std::string err;
  };
  const Case cases[] = {
      {"closed pipe",
       [] {
         int p[2];
         if (pipe(p) != 0) _exit(127);
         close(p[0]);
         dup2(p[1], 1);
         close(p[1]);
       },
       "write standard output: broken pipe\n"},
      {"full device",
       [] {
         const int f = open("/dev/full", O_WRONLY);
         dup2(f, 1);
         close(f);
       },
       "write standard output: no space left on device\n"},
      {"closed", [] { close(1); }, "write standard output: bad file descriptor\n"},
  };
  const std::string first = FilesInWriteOrder().front();
  for (const Case& c : cases) {
    fs::create_directory(dir_ / "d");
    const Outcome r = Pellar({"-out", "d"}, c.stdout_setup);
    EXPECT_EQ(r.status, 2) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    ExpectReleased(dir_ / "d", {first});
    EXPECT_EQ(Files("d"), std::vector<std::string>{first}) << c.what;
    fs::remove_all(dir_ / "d");
  }
}

}  // namespace
