/*
 * Checks the answers given through the C interface in two ways: against the C++ library's own
 * answers for the catalogue's cases, and against the recorded values in the core corpora.
 * Malformed requests get a test of their own, since they must come back as errors and not as rows.
 * Answer and Pick carry the corpus test: Pick cuts a row down to an operation's inputs, and Answer
 * runs the operation and reports a failure if it gives no row.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <variant>

#include "pellar/cases/catalogue.h"
#include "pellar/cases/ops.h"
#include "pellar/core/cert/fixtures.h"
#include "pellar/core/corpora.h"
#include "qor/qor.h"
#include "testing/rows.h"

namespace pellar::cases {
namespace {

using qor::testing::Text;

// Turns a row or an error into one string, so a single comparison covers both and a mismatch
// prints both sides.
std::string Describe(const qor::errors::Result<Row>& r) {
  return r ? EncodeLine(*r) : "error: " + std::string(r.error().Text());
}

// Every case of the extended suite: the C interface answers as the C++ library does, outputs and
// refusals (text and sentinel) alike.
TEST(RunThroughCTest, AnswersEveryCatalogueCaseAsRunDoes) {
  const FixtureRun run;
  std::size_t cases = 0;
  for (const CaseFile& file : Catalogue()) {
    for (const Case& c : file.cases()) {
      const auto cpp = c.op->Run(c.inputs);
      const auto through_c = c.op->RunThroughC(c.inputs);
      // Catalogue cases that the library refuses still yield a row, so a missing value here means
      // that the case itself is broken and comparing would prove nothing.
      ASSERT_TRUE(cpp.has_value()) << c.name;
      EXPECT_EQ(Describe(through_c), Describe(cpp)) << c.name;
      ++cases;
    }
  }
  // Guards against an empty or shrunken catalogue, with which the loops above would pass without
  // checking much.
  EXPECT_GT(cases, 300u);
}

// Malformed requests are refused before any qor_ call, as Run refuses them.
TEST(RunThroughCTest, RefusesMalformedRequestsAsRunDoes) {
  // Each request is wrong for both operations below. The first has the right "total" but an extra
  // key, the second lacks its inputs, and the third pairs no keys with 192 hex digits, or 96
  // bytes, of signatures.
  const Row requests[] = {
      Row{{"total", std::uint64_t{1}}, {"extra", true}},
      Row{},
      Row{{"message", std::string("")}, {"pks", std::string("")}, {"sigs", std::string(192, 'a')}},
  };
  for (const Operation* op : {&ops::kTwoThirdsStakeFloor, &ops::kBatchVerify}) {
    for (const Row& r : requests) {
      const auto cpp = op->Run(r);
      const auto through_c = op->RunThroughC(r);
      ASSERT_FALSE(cpp.has_value());
      ASSERT_FALSE(through_c.has_value());
      EXPECT_EQ(through_c.error().Text(), cpp.error().Text());
      EXPECT_TRUE(through_c.error().Is(ErrMalformedCase));
    }
  }
}

// The answer of `op` through qor.h, which must be a success.
Row Answer(std::string_view op, const Row& inputs) {
  const auto r = FindOperation(op)->RunThroughC(inputs);
  EXPECT_TRUE(r.has_value()) << op << ": " << Describe(r);
  return r.value_or(Row{});
}

// Needed because a request with an undeclared key is refused, so a whole corpus row cannot be
// passed on. A key missing from the row throws from at().
Row Pick(const Row& row, std::initializer_list<const char*> keys) {
  Row out;
  for (const char* k : keys) out[k] = row.at(k);
  return out;
}

// A bare list without braces, so it can be joined with further keys both in a Pick call and in a
// range-for list.
#define PELLAR_POSITION_KEYS                                                                     \
  "chain_id", "height", "round", "block_id", "parent_id", "canonical_id", "parent_canonical_id", \
      "execution_state_root", "payload_root", "validator_set_root"

// The rows of the six core files, recomputed through the C interface alone.
TEST(RunThroughCTest, AnswersTheCoreFilesRows) {
  // cert_verify.json's verdict words and the sentinels they name.
  const std::map<std::string, std::string> verdicts = {
      {"version", "ErrQCVersion"},
      {"role", "ErrQCType"},
      {"tier", "ErrQCUnknownTier"},
      {"threshold_zero", "ErrQCThresholdZero"},
      {"no_votes", "ErrQCNoVotes"},
      {"order", "ErrQCNotStrictlyIncreasing"},
      {"not_accept", "ErrQCVoteNotAccept"},
      {"signature", "ErrQCSigInvalid"},
      {"below_threshold", "ErrQCBelowThreshold"},
  };
  const FixtureRun run;
  std::map<std::string, std::size_t> rows;
  for (const Corpus& corpus : Corpora()) {
    const std::string file(corpus.file);
    for (const Row& row : corpus.generate()) {
      // Numbers the rows of a file from 0 and also records that the file was seen: a corpus that
      // generates no rows gets no entry, and the count at the end then falls short.
      const std::string name = file + " row " + std::to_string(rows[file]++);
      if (file == "vote_message.json") {
        const Row out = Answer("vote_message", Pick(row, {PELLAR_POSITION_KEYS, "accept"}));
        EXPECT_EQ(out.at("message"), row.at("message")) << name;
      } else if (file == "vote_signature.json") {
        EXPECT_EQ(Answer("public_key", Pick(row, {"sk"})).at("pk"), row.at("pk")) << name;
        EXPECT_EQ(Answer("sign", Pick(row, {"sk", "message"})).at("sig"), row.at("sig")) << name;
        const Row valid = Answer("verify", Pick(row, {"pk", "sig", "message"}));
        EXPECT_EQ(valid.at("valid"), Value(true)) << name;
      } else if (file == "stake_floor.json") {
        const Row total = Pick(row, {"total"});
        EXPECT_EQ(Answer("two_thirds_stake_floor", total).at("two_thirds_floor"),
                  row.at("two_thirds_floor"))
            << name;
        EXPECT_EQ(Answer("half_stake_floor", total).at("half_floor"), row.at("half_floor")) << name;
      } else if (file == "committee.json") {
        const Row n = Pick(row, {"n"});
        for (const char* op : {"vesk_quorum", "vesk_signer_floor", "alpha_for_k"}) {
          EXPECT_EQ(Answer(op, n).at(op), row.at(op)) << name << " " << op;
        }
        EXPECT_EQ(Answer("equal_stake_supermajority_threshold", n).at("equal_stake_supermajority"),
                  row.at("equal_stake_supermajority"))
            << name;
      } else if (file == "cert_wire.json") {
        const Row out = Answer("unmarshal_binary", Pick(row, {"wire"}));
        for (const char* key :
             {PELLAR_POSITION_KEYS, "version", "qc_type", "tier", "threshold", "vote_count"}) {
          // The core file writes vote_count as a signed integer; the values must be equal.
          EXPECT_EQ(EncodeLine({{key, out.at(key)}}), EncodeLine({{key, row.at(key)}})) << name;
        }
        // Round trip: the decoded fields, not the corpus row, are encoded again and must give the
        // original bytes. This also needs the keys that unmarshal_binary answers to be the ones
        // marshal_binary accepts.
        Row again = out;
        again.erase("wire");
        EXPECT_EQ(Answer("marshal_binary", again).at("wire"), row.at("wire")) << name;
      } else if (file == "cert_verify.json") {
        const Row out = Answer("cert_verify", Pick(row, {"nodes", "pubkeys", "wire"}));
        const std::string& expect = Text(row, "expect");
        if (expect == "ok") {
          EXPECT_EQ(out, (Row{{"ok", true}})) << name;
        } else {
          // The corpus stores only a verdict word, so the sentinel is compared and the error text
          // is not.
          EXPECT_EQ(out.at(std::string(kSentinelKey)), Value(verdicts.at(expect))) << name;
        }
      } else {
        // A corpus file without a branch fails the test, so adding one requires a check here.
        ADD_FAILURE() << "no check through qor.h for " << file;
      }
    }
  }
  EXPECT_EQ(rows.size(), 6u);
}

#undef PELLAR_POSITION_KEYS

}  // namespace
}  // namespace pellar::cases
