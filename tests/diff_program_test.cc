// Runs the built pellar-diff as a user would: against pellar-wrapper (everything agrees), against
// wrappers with one planted fault each (each found with the default flags and shrunk to a small
// case), and against broken wrappers (each a failure with its reason, status 2).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "pellar/cases/catalogue.h"
#include "pellar/diff/protocol.h"
#include "pellar/diff/random_cases.h"
#include "pellar/json_reader.h"
#include "qor/consensus/engine/chain/cert_codec.h"
#include "qor/hex/hex.h"
#include "testing/files.h"
#include "testing/process.h"

namespace {

namespace fs = std::filesystem;
using qor::testing::Outcome;
using qor::testing::ReadFile;
using qor::testing::RunProgram;

// Gives each test a fresh temporary directory, runs the built pellar-diff in it and hands back its
// status, output and peak memory as an Outcome. The tests judge the program by these alone: status
// 0 when the sent cases agree, 1 when some disagree, 2 when the run itself failed or checked
// nothing. Disagreements reads back the rows that -json wrote, and the same file can be fed to
// -replay.
class DiffProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so the template must be a writable array, and
    // dir_ is taken from it after the call.
    char tmpl[] = "/tmp/pellar-diff-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  Outcome Diff(const std::vector<std::string>& args) {
    return RunProgram({PELLAR_DIFF_BINARY, "pellar-diff", args, {}, {}}, dir_);
  }

  // The rows of a -json file.
  std::vector<pellar::Json> Disagreements(const fs::path& file) {
    // The checks here are EXPECT because ASSERT cannot be used in a function that returns a value.
    // A file that does not parse gives an empty list, so the caller's own check fails too instead
    // of reading a missing document.
    const auto doc = pellar::ReadJson(ReadFile(file));
    EXPECT_TRUE(doc && doc->kind == pellar::Json::Kind::kArray);
    return doc ? doc->items : std::vector<pellar::Json>{};
  }

  fs::path dir_;
};

// The last line of `text`.
std::string LastLine(const std::string& text) {
  // Trailing line feeds are passed over first, so the result is the last line with text. For
  // "a\nbc\n", end is 3 and start is 1, and the two characters from index 2 give "bc". Text of
  // line feeds alone, or none, gives "".
  const std::size_t end = text.find_last_not_of('\n');
  if (end == std::string::npos) return "";
  const std::size_t start = text.rfind('\n', end);
  return text.substr(start == std::string::npos ? 0 : start + 1,
                     end - (start == std::string::npos ? 0 : start + 1) + 1);
}

// `script` as one word of -wrapper: in double quotes, with " and \ escaped.
std::string ShellScript(const std::string& script) {
  // pellar-diff splits the -wrapper value into words itself, so the script must arrive as one
  // quoted word: echo "a" becomes sh -c "echo \"a\"". Dollar signs and single quotes stay as they
  // are, since the $$ of a script is for sh to expand.
  std::string word = "sh -c \"";
  for (const char c : script) {
    if (c == '"' || c == '\\') word.push_back('\\');
    word.push_back(c);
  }
  return word + "\"";
}

TEST_F(DiffProgramTest, AgreesWithTheReferenceWrapperOnEveryOperation) {
  // The seed is set so that the summary line can be matched with it. The count must be large
  // enough for every operation with cases to get at least one, which the loop below checks.
  const Outcome r = Diff({"-wrapper", PELLAR_WRAPPER_BINARY, "-n", "1500", "-seed", "7"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The summary says "disagreed", so the word "disagreement" can be searched for in the whole
  // output.
  EXPECT_EQ(r.out.find("disagreement"), std::string::npos) << r.out;
  EXPECT_TRUE(LastLine(r.out).starts_with("pellar-diff: sent ")) << r.out;
  EXPECT_NE(LastLine(r.out).find(", disagreed 0, skipped 0 (seed 7)"), std::string::npos) << r.out;
  // Every operation with cases to send (built for it, or in the catalogue) was sent.
  for (const pellar::cases::Operation& op : pellar::cases::Operations()) {
    // RandomCases takes a list of operations; a list of one tells whether this operation has
    // anything to send. One without cases is left out of the check.
    const pellar::cases::Operation* one[] = {&op};
    if (pellar::diff::RandomCases(1, one).Empty()) continue;
    // The two leading spaces and the colon tie the match to the whole name, so an operation whose
    // name ends with this one cannot satisfy it. The second search then rules out a line that is
    // there but counts nothing sent.
    EXPECT_NE(r.out.find("  " + std::string(op.name) + ": sent "), std::string::npos) << op.name;
    EXPECT_EQ(r.out.find("  " + std::string(op.name) + ": sent 0,"), std::string::npos) << op.name;
  }
}

// Each planted fault is found with the default flags, and the report's request is small.
TEST_F(DiffProgramTest, FindsEachPlantedFaultAndShrinksIt) {
  // 64 hex digits are 32 zero bytes, the value to which an identifier or root shrinks when the
  // fault does not depend on it.
  const std::string zero32(64, '0');
  // These keys are compared as literal text, so they stand in the order of the request line, after
  // "accept" and before "round". Note that height is quoted and round is a bare number.
  const std::string position_keys =
      "\"block_id\":\"" + zero32 + "\",\"canonical_id\":\"" + zero32 + "\",\"chain_id\":\"" +
      zero32 + "\",\"execution_state_root\":\"" + zero32 +
      "\",\"height\":\"0\",\"parent_canonical_id\":\"" + zero32 + "\",\"parent_id\":\"" + zero32 +
      "\",\"payload_root\":\"" + zero32 + "\"";
  // A row of the report counts for a fault when both op and kind match. An empty request_in leaves
  // the exact inputs unchecked, for faults where several smallest cases are possible.
  struct Planted {
    std::string fault, op, kind;
    std::string request_in;  // the smallest case's inputs, when the shrinking has one answer
  };
  // Halving through a double first fails at 2^53 + 3 = 9007199254740995. It rounds to the even
  // neighbour ending in 996, whose half ends in 498, while integer division gives 497. The total
  // ending in 993 rounds to 992, and both halves still end in 496. Round 0 has the same bytes in
  // either order, so 1 is the smallest round that shows a swap. A constant accept byte shows only
  // when accept is false, and the round can then shrink to 0.
  const std::vector<Planted> faults = {
      {"stake_floor_rounds_up", "two_thirds_stake_floor", "result", R"({"total":"1"})"},
      {"half_floor_through_double", "half_stake_floor", "result",
       R"({"total":"9007199254740995"})"},
      {"round_little_endian", "vote_message", "result",
       "{\"accept\":false," + position_keys + ",\"round\":1,\"validator_set_root\":\"" + zero32 +
           "\"}"},
      {"accept_byte_always_one", "vote_message", "result",
       "{\"accept\":false," + position_keys + ",\"round\":0,\"validator_set_root\":\"" + zero32 +
           "\"}"},
      {"no_subgroup_check", "signature_from_bytes", "accepted", ""},
      {"unsorted_voters_accepted", "cert_verify", "accepted", ""},
      {"wrong_error_text", "cb58_decode", "error text", ""},
      {"cb58_checksum_short", "cb58_encode", "result", ""},
  };
  for (const Planted& p : faults) {
    SCOPED_TRACE(p.fault);
    const fs::path json = dir_ / (p.fault + ".json");
    // The fault's name is the second word of the -wrapper value, so the planted wrapper gets it as
    // its argument. No -n or -seed is given: the defaults must be enough to find the fault.
    const Outcome r = Diff({"-wrapper", std::string(PELLAR_PLANTED_WRAPPER_BINARY) + " " + p.fault,
                            "-json", json.string()});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(LastLine(r.out).find("pellar-diff: sent "), std::string::npos) << r.out;
    // A fault may upset other operations or kinds as well, so rows that do not match are passed
    // over. Without this flag a report with no matching row would pass unnoticed.
    bool found = false;
    for (const pellar::Json& d : Disagreements(json)) {
      if (d["op"].text != p.op || (!p.kind.empty() && d["kind"].text != p.kind)) continue;
      found = true;
      // The report must hold complete protocol lines: the request has to parse again, as -replay
      // needs, and the expected reply must carry that request's id. ASSERT stops here because the
      // request is dereferenced below.
      const auto request = pellar::diff::ParseRequest(d["request"].text);
      ASSERT_TRUE(request) << d["request"].text;
      EXPECT_TRUE(pellar::diff::ParseReply(d["expected"].text, request->id));
      if (!p.request_in.empty()) {
        // The offset 5 steps over the characters "in": with their quotes. The comparison covers as
        // many characters as request_in has, so the brace that closes the request is not part of
        // it.
        const std::string& line = d["request"].text;
        EXPECT_EQ(line.substr(line.find("\"in\":") + 5, p.request_in.size()), p.request_in) << line;
      }
      if (p.op == "cert_verify") {
        // Two votes out of order, and a committee of at most two.
        const auto wire = qor::hex::Decode(std::get<std::string>(request->inputs.at("wire")));
        // The certificate must still decode with its voters out of order: the planted fault lies
        // in cert_verify, not in the wire format.
        const auto qc = qor::chain::UnmarshalBinary(*wire);
        ASSERT_TRUE(qc);
        // Two is the fewest votes that can be out of order.
        EXPECT_EQ(qc->Votes.size(), 2u);
        // A node takes 40 hex digits, so 80 characters are two nodes.
        EXPECT_LE(std::get<std::string>(request->inputs.at("nodes")).size(), 80u);
      }
      if (p.op == "cb58_encode") {
        // Two hex digits are one byte; an empty input would pass as well.
        EXPECT_LE(std::get<std::string>(request->inputs.at("bytes")).size(), 2u)
            << d["request"].text;
      }
    }
    EXPECT_TRUE(found) << r.out;
  }
}

TEST_F(DiffProgramTest, SentinelModeIgnoresTextsAndReplaySendsSavedCasesAgain) {
  // This wrapper differs from the reference in error texts alone for the operations used here,
  // which is why the same run fails when texts are compared and passes with -errors sentinel.
  const std::string planted = std::string(PELLAR_PLANTED_WRAPPER_BINARY) + " wrong_error_text";
  const fs::path json = dir_ / "found.json";
  const Outcome text = Diff({"-wrapper", planted, "-ops", "cb58_decode,node_id_from_string", "-n",
                             "400", "-json", json.string()});
  EXPECT_EQ(text.status, 1) << text.err;
  // The number of saved rows matters further down: both replays expect "sent 2", and a row
  // appended to these two has index 2.
  EXPECT_EQ(Disagreements(json).size(), 2u) << text.out;
  const Outcome sentinel = Diff({"-wrapper", planted, "-ops", "cb58_decode,node_id_from_string",
                                 "-n", "400", "-errors", "sentinel"});
  EXPECT_EQ(sentinel.status, 0) << sentinel.out;

  // The saved cases alone, again: still wrong under the fault, right under the reference.
  const Outcome again = Diff({"-wrapper", planted, "-replay", json.string()});
  EXPECT_EQ(again.status, 1) << again.err;
  EXPECT_NE(LastLine(again.out).find("sent 2, agreed 0, disagreed 2, skipped 0"), std::string::npos)
      << again.out;
  const Outcome fixed = Diff({"-wrapper", PELLAR_WRAPPER_BINARY, "-replay", json.string()});
  EXPECT_EQ(fixed.status, 0) << fixed.err;
  EXPECT_NE(LastLine(fixed.out).find("sent 2, agreed 2, disagreed 0"), std::string::npos)
      << fixed.out;
  // A replay names its file, not the seed it does not use.
  EXPECT_TRUE(LastLine(fixed.out).ends_with(" (replay of " + json.string() + ")")) << fixed.out;

  // A row that holds no request of a case is named by its index, with what is wrong with it.
  const std::string saved = ReadFile(json).substr(1, ReadFile(json).rfind(']') - 1);
  struct BadRow {
    std::string row, reason;
  };
  // The rows fail at successively later stages: no request text, an unknown operation, no inputs,
  // a request that is valid but asks for the list of operations, and a case whose inputs
  // contradict each other, with a key but no node. The raw strings keep the backslashes, because a
  // request is JSON text inside a JSON string.
  for (const BadRow& b : std::vector<BadRow>{
           {R"({"op":"cb58_decode"})", "row 2 has no \"request\" text"},
           {R"({"request":"{\"id\":1,\"op\":\"cb58_decod\",\"in\":{}}"})",
            "row 2: the request line is not a request: malformed message: unknown operation "
            "cb58_decod"},
           {R"({"request":"{\"id\":1,\"op\":\"cb58_decode\"}"})",
            "row 2: the request line is not a request: malformed message: no \"in\" object"},
           {R"({"request":"{\"id\":0,\"op\":\"operations\"}"})",
            "row 2: the request line asks for the operations, not a case"},
           {R"({"request":"{\"id\":1,\"op\":\"key_table\",\"in\":{\"nodes\":\"\",\"pubkeys\":\")" +
                std::string(96, 'a') + R"(\"}}"})",
            "row 2: the request is not a case of key_table: cases: malformed case: nodes and "
            "pubkeys differ in number"},
       }) {
    const fs::path bad = dir_ / "bad.json";
    // saved holds the two good rows without their brackets, so the bad row comes third and is
    // named as row 2. The stream is a temporary, closed at the end of the statement, so the file
    // is complete before pellar-diff reads it.
    std::ofstream(bad, std::ios::trunc) << "[" << saved << "," << b.row << "]";
    const Outcome refused = Diff({"-wrapper", PELLAR_WRAPPER_BINARY, "-replay", bad.string()});
    // Two good rows do not rescue the file: one bad row makes the run fail with status 2.
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "pellar-diff: " + bad.string() + ": " + b.reason + "\n");
  }
}

// The Python example, written without this library: its operations agree and every other
// operation is named as skipped.
TEST_F(DiffProgramTest, PythonExampleAgreesOnItsOperations) {
  const Outcome r =
      Diff({"-wrapper", "python3 " PELLAR_SOURCE_DIR "/examples/wrapper-python/wrapper.py", "-n",
            "2000"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // -n counts the cases sent, not those skipped.
  EXPECT_TRUE(LastLine(r.out).starts_with("pellar-diff: sent 2000, agreed 2000, disagreed 0, "))
      << r.out;
  // This set must match the operations that wrapper.py lists: one missing here would be expected
  // as skipped below, and one too many would be expected as sent.
  const std::set<std::string> python = {"two_thirds_stake_floor",
                                        "half_stake_floor",
                                        "equal_stake_supermajority_threshold",
                                        "vesk_quorum",
                                        "vesk_signer_floor",
                                        "alpha_for_k",
                                        "vote_message",
                                        "cb58_encode",
                                        "cb58_decode",
                                        "node_id_string",
                                        "node_id_from_string"};
  for (const std::string& op : python) {
    EXPECT_NE(r.out.find("  " + op + ": sent "), std::string::npos) << op;
    EXPECT_EQ(r.out.find("  " + op + ": sent 0,"), std::string::npos) << op;
  }
  // The catalogue's cases of the other operations are skipped, by name.
  for (const pellar::cases::CaseFile& file : pellar::cases::Catalogue()) {
    // Several cases share an operation, so the same line may be checked repeatedly. The skipped
    // operation must appear both in its own line and in the summary.
    for (const pellar::cases::Case& c : file.cases()) {
      const std::string op(c.op->name);
      if (python.contains(op)) continue;
      EXPECT_NE(r.out.find("  " + op + ": sent 0, agreed 0, disagreed 0, skipped "),
                std::string::npos)
          << op;
      EXPECT_NE(LastLine(r.out).find(op), std::string::npos) << op;
    }
  }
}

// A wrapper that implements nothing: every catalogue case is skipped, none is sent, and a run
// that checked nothing is no success.
TEST_F(DiffProgramTest, OperationsTheWrapperLacksAreSkippedByNameAndCount) {
  // The script answers the opening request, which has id 0 and asks for the operations, with an
  // empty list. The cat then drains the input, so the wrapper stays alive until its input is
  // closed and does not fail for exiting early.
  const Outcome r =
      Diff({"-wrapper", R"(sh -c 'read l; echo "{\"id\":0,\"ops\":[]}"; cat >/dev/null')", "-ops",
            "cb58_encode,node_id_string"});
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_EQ(r.err, "pellar-diff: no case was sent, so nothing was checked\n");
  EXPECT_NE(r.out.find("  cb58_encode: sent 0, agreed 0, disagreed 0, skipped "), std::string::npos)
      << r.out;
  EXPECT_NE(LastLine(r.out).find("sent 0, agreed 0, disagreed 0, skipped "), std::string::npos)
      << r.out;
  // The skipped operations are named in the summary, and seed 1 is the default.
  EXPECT_NE(LastLine(r.out).find(": cb58_encode, node_id_string (seed 1)"), std::string::npos)
      << r.out;
}

// Every wrapper failure: status 2, the reason and the last request on standard error, in bounded
// time (the hang ends at -timeout) and memory (the endless line ends at the reply bound).
TEST_F(DiffProgramTest, BrokenWrappersFailWithTheirReason) {
  // The common opening: read the request for the operations and offer one. The next request, the
  // first real case, has id 1, which the scripts below answer, spoil or ignore.
  const std::string hello = R"(read l; echo '{"id":0,"ops":["half_stake_floor"]}'; )";
  struct Broken {
    std::string name, script, reason;
  };
  // Where a bad reply is the point, the script goes on with exec cat, so that the wrapper neither
  // exits nor closes its input and the reply is the one possible reason. With exec the command
  // replaces the shell, leaving no child behind it when the wrapper is ended.
  const std::vector<Broken> wrappers = {
      {"exits at once", "exit 3", "wrapper exited with status 3"},
      {"crashes mid-run", hello + "read l; kill -SEGV $$",
       "wrapper was killed by signal 11 (SIGSEGV)"},
      {"hangs", hello + "exec sleep 60", "wrapper did not answer within 1000 ms"},
      {"writes garbage", hello + "read l; echo 'not json'; exec cat >/dev/null",
       "wrapper wrote a malformed reply: malformed message: invalid JSON"},
      {"answers with the wrong id",
       hello + R"(read l; echo '{"id":99,"out":{}}'; exec cat >/dev/null)",
       "wrapper answered out of order: reply out of order: the reply to request 1 came with id 99"},
      {"answers and refuses at once",
       hello + R"(read l; echo '{"id":1,"out":{},"error":"e","sentinel":""}'; exec cat >/dev/null)",
       "wrapper wrote a malformed reply: malformed message: both \"out\" and \"error\": a reply is "
       "either an answer or a refusal"},
      {"adds keys of its own",
       hello + R"(read l; echo '{"id":1,"error":"e","sentinel":"","note":1,"x":2}'; )"
               "exec cat >/dev/null",
       "wrapper wrote a malformed reply: malformed message: unknown keys \"note\", \"x\""},
      {"writes an endless line", hello + "exec cat /dev/zero",
       "wrapper wrote a reply line over 4194304 bytes"},
      {"closes its input", hello + "exec 0<&-; exec sleep 60", "wrapper closed its standard input"},
      {"lists an operation misspelt",
       R"(read l; echo '{"id":0,"ops":["half_stake_floor","half_stake_flor"]}'; )"
       "exec cat >/dev/null",
       "wrapper lists an operation pellar-diff does not know: \"half_stake_flor\""},
  };
  // This run ends before any request, so its peak memory is that of pellar-diff alone, under the
  // same build and sanitizers as the runs below.
  const Outcome baseline = Diff({"-wrapper", "/nonexistent/wrapper"});
  for (const Broken& w : wrappers) {
    SCOPED_TRACE(w.name);
    // The operation matches the one in hello, so a case is sent after the opening exchange. The
    // timeout of 1s is the 1000 ms in the reason for the hang.
    const Outcome r =
        Diff({"-wrapper", ShellScript(w.script), "-timeout", "1s", "-ops", "half_stake_floor"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("pellar-diff: " + w.reason), std::string::npos) << r.err;
    // This holds even for the script that exits at once: the request for the operations counts as
    // the last request.
    EXPECT_NE(r.err.find("\nlast request: {\"id\":"), std::string::npos) << r.err;
    // Beyond what a run that sends nothing takes (sanitizers add tens of MiB to both).
    EXPECT_LT(r.maxrss_kib, baseline.maxrss_kib + 32 * 1024);
  }
  const Outcome missing = Diff({"-wrapper", "/nonexistent/wrapper"});
  EXPECT_EQ(missing.status, 2);
  // Nothing was sent to a wrapper that never started, so the message is compared whole and has no
  // "last request" line.
  EXPECT_EQ(missing.err,
            "pellar-diff: could not start the wrapper: exec /nonexistent/wrapper: No such file or "
            "directory\n");
}

// A run bounded to no case at all says so and is no success.
TEST_F(DiffProgramTest, ARunThatSendsNoCaseIsStatusTwo) {
  for (const std::vector<std::string>& bound :
       {std::vector<std::string>{"-n", "0"}, std::vector<std::string>{"-time", "0s"}}) {
    std::vector<std::string> args = {"-wrapper", PELLAR_WRAPPER_BINARY};
    args.insert(args.end(), bound.begin(), bound.end());
    const Outcome r = Diff(args);
    EXPECT_EQ(r.status, 2) << bound[0];
    // The summary is still printed, with zero counts, before the run is called a failure.
    EXPECT_EQ(LastLine(r.out), "pellar-diff: sent 0, agreed 0, disagreed 0, skipped 0 (seed 1)");
    EXPECT_EQ(r.err, "pellar-diff: no case was sent, so nothing was checked\n");
  }
}

// When standard error is not a terminal, a progress line comes at the -progress interval; the
// standard output is the same as without it.
TEST_F(DiffProgramTest, ProgressLinesWhenStandardErrorIsNotATerminal) {
  const std::vector<std::string> run = {"-wrapper", PELLAR_WRAPPER_BINARY,         "-n", "300",
                                        "-ops",     "half_stake_floor,cb58_encode"};
  std::vector<std::string> with_progress = run;
  // At one nanosecond a progress line is due practically whenever the program looks, so even a run
  // of 300 cases writes one.
  with_progress.insert(with_progress.end(), {"-progress", "1ns"});
  // Both runs use the default seed and so send the same cases; otherwise their outputs could not
  // be compared.
  const Outcome quiet = Diff(run), progress = Diff(with_progress);
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(progress.status, 0);
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(progress.out, quiet.out);
  ASSERT_TRUE(progress.err.starts_with("pellar-diff: ")) << progress.err;
  EXPECT_NE(progress.err.find(" cases, "), std::string::npos) << progress.err;
  EXPECT_NE(progress.err.find("/s, 0 disagreements\n"), std::string::npos) << progress.err;
}

// The reference wrapper bounds a request line as pellar-diff bounds a reply: an endless one is
// refused at the bound, not read into memory whole.
TEST_F(DiffProgramTest, ReferenceWrapperRefusesARequestLineOverTheBound) {
  // The file is one line without a line feed. Its zeros alone fill kMaxLine, so the opening text
  // in front of them puts the line over the bound.
  const fs::path endless = dir_ / "endless";
  std::ofstream(endless) << R"({"id":1,"op":"cb58_encode","in":{"bytes":")"
                         << std::string(pellar::diff::kMaxLine, '0');
  const Outcome r = RunProgram({PELLAR_WRAPPER_BINARY,
                                "pellar-wrapper",
                                {},
                                {},
                                [&] {
                                  // Puts the file in place of standard input before the wrapper is
                                  // executed. The descriptor from open is closed once it has been
                                  // duplicated onto 0.
                                  const int fd = open(endless.c_str(), O_RDONLY);
                                  dup2(fd, 0);
                                  close(fd);
                                }},
                               dir_);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "pellar-wrapper: a request line over 4194304 bytes\n");
  // No reply may be written for the part of the line already read.
  EXPECT_EQ(r.out, "");
}

TEST_F(DiffProgramTest, BadCommandLines) {
  struct Case {
    std::vector<std::string> args;
    std::string first_line;
  };
  // Neither the wrapper x nor f.json has to exist: these mistakes are reported before either is
  // used. A duration needs a unit, so "5" is refused. A zero -timeout is refused too, although
  // -time 0s is accepted and gives a run without cases.
  for (const Case& c : std::vector<Case>{
           {{}, "-wrapper is required"},
           {{"-wrapper", "x", "-n", "ten"}, "invalid value \"ten\" for flag -n"},
           {{"-wrapper", "x", "-time", "5"}, "invalid value \"5\" for flag -time"},
           {{"-wrapper", "x", "-timeout", "0s"}, "invalid value \"0s\" for flag -timeout"},
           {{"-wrapper", "x", "-errors", "loose"}, "invalid value \"loose\" for flag -errors"},
           {{"-wrapper", "x", "-ops", "nope"}, "pellar-diff: -ops: unknown operation nope"},
           {{"-wrapper", "'x"}, "pellar-diff: -wrapper: unterminated '"},
           {{"-bogus"}, "flag provided but not defined: -bogus"},
           {{"-wrapper", "x", "-replay", "f.json", "-n", "10"},
            "-n cannot be used with -replay, which sends every case of its file"},
           {{"-wrapper", "x", "-replay", "f.json", "-time", "1m"},
            "-time cannot be used with -replay, which sends every case of its file"},
           {{"-wrapper", "x", "-replay", "f.json", "-ops", "hex_decode"},
            "-ops cannot be used with -replay, which sends every case of its file"},
           {{"-wrapper", "x", "-progress", "often"}, "invalid value \"often\" for flag -progress"},
       }) {
    const Outcome r = Diff(c.args);
    EXPECT_EQ(r.status, 2) << c.first_line;
    // The first line alone is compared, so text that follows the reason does not matter here.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.first_line);
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
