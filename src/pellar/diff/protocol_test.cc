/*
 * Pins the line protocol from both ends: requests and replies are written, compared byte for byte
 * with the expected JSON, and most are parsed back. Malformed lines must fail with the right
 * sentinel, ErrProtocol or ErrWrongId. Replies that parse are then handed to Compare, which names
 * the kind of disagreement under a given ErrorMode. The operations used come from the catalogue by
 * name, so each lookup is asserted non-null before it is dereferenced.
 */
#include "pellar/diff/protocol.h"

#include <gtest/gtest.h>

#include "pellar/diff/differ.h"

namespace pellar::diff {
namespace {

// A comparison's kind as the report names it; "" when the replies agree.
std::string_view NameOf(std::optional<Disagreement::Kind> kind) { return kind ? Name(*kind) : ""; }

TEST(ProtocolTest, WideIntegersTravelAsDecimalStringsAndComeBackExact) {
  const cases::Operation* op = cases::FindOperation("two_thirds_stake_floor");
  ASSERT_NE(op, nullptr);
  // 2^64 - 1, the largest total: a double could not hold it, and doubling it overflows 64 bits.
  // Its two-thirds floor is exact, 6148914691236517205 * 2 = 12297829382473034410.
  const Row in{{"total", std::uint64_t{18446744073709551615u}}};
  const std::string line = RequestLine(7, *op, in);
  EXPECT_EQ(line,
            R"({"id":7,"in":{"total":"18446744073709551615"},"op":"two_thirds_stake_floor"})");
  const auto request = ParseRequest(line);
  ASSERT_TRUE(request) << request.error().Text();
  EXPECT_EQ(request->id, 7u);
  EXPECT_EQ(request->inputs, in);

  const auto answer = op->Run(in);
  ASSERT_TRUE(answer);
  EXPECT_EQ(ReplyLine(7, *op, *answer),
            R"({"id":7,"out":{"two_thirds_floor":"12297829382473034410"}})");
  // Narrow integers stay numbers.
  const cases::Operation* alpha = cases::FindOperation("batch_verify");
  ASSERT_NE(alpha, nullptr);
  // The row holds a std::uint64_t here just as it does for "total" above, so the C++ type of the
  // value does not decide between number and string.
  EXPECT_EQ(ReplyLine(3, *alpha, Row{{"first_invalid", std::uint64_t{2}}}),
            R"({"id":3,"out":{"first_invalid":2}})");
}

TEST(ProtocolTest, RefusalsCarryTextAndSentinel) {
  const cases::Operation* op = cases::FindOperation("cb58_decode");
  ASSERT_NE(op, nullptr);
  // In base58 each '1' stands for a zero byte, so "111" decodes to three bytes, fewer than the
  // four of a checksum. The refusal is still a successful Run: its text and sentinel come back as
  // the row's fields, hence ASSERT_TRUE.
  const auto answer = op->Run(Row{{"text", std::string("111")}});
  ASSERT_TRUE(answer);
  const std::string line = ReplyLine(9, *op, *answer);
  EXPECT_EQ(
      line,
      R"({"error":"input string is smaller than the checksum size","id":9,"sentinel":"ErrMissingChecksum"})");
  const auto reply = ParseReply(line, 9);
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->Refused());
  EXPECT_EQ(*reply->sentinel, "ErrMissingChecksum");
}

TEST(ProtocolTest, MalformedRequestsAreRefused) {
  // In order: a bare number for a 64-bit integer, a leading zero, a missing key, an extra key, a
  // repeated key, an unknown operation, a negative id, a number for a text, a line that is no
  // object, and JSON that breaks off.
  for (const std::string_view line : {
           R"({"id":1,"in":{"total":18446744073709551615},"op":"half_stake_floor"})",
           R"({"id":1,"in":{"total":"01"},"op":"half_stake_floor"})",
           R"({"id":1,"in":{},"op":"half_stake_floor"})",
           R"({"id":1,"in":{"total":"1","x":1},"op":"half_stake_floor"})",
           R"({"id":1,"in":{"total":"1","total":"2"},"op":"half_stake_floor"})",
           R"({"id":1,"in":{"total":"1"},"op":"no_such_op"})",
           R"({"id":-1,"in":{"total":"1"},"op":"half_stake_floor"})",
           R"({"id":1,"in":{"text":1},"op":"cb58_decode"})",
           R"([1])",
           R"({"id":1,)",
       }) {
    const auto request = ParseRequest(line);
    EXPECT_FALSE(request) << line;
    // EXPECT_FALSE lets the loop go on after a miss, and error() may not be read from a result
    // that holds a value.
    if (!request) {
      EXPECT_TRUE(request.error().Is(ErrProtocol)) << line;
    }
  }
}

TEST(ProtocolTest, RepliesAreJudgedByShapeThenCompared) {
  // Shape faults: the wrapper is broken, not wrong.
  struct Bad {
    std::string_view line;
    bool wrong_id;
  };
  // Parsed as answers to request 3, so the first is well formed but belongs to request 4. The rest
  // lack an id, lack both "out" and "error", nest a list in "out", give an error without its
  // sentinel, are not JSON, or repeat a key.
  for (const Bad& b :
       {Bad{R"({"id":4,"out":{}})", true}, Bad{R"({"out":{}})", false}, Bad{R"({"id":3})", false},
        Bad{R"({"id":3,"out":{"a":[1]}})", false}, Bad{R"({"id":3,"error":"x"})", false},
        Bad{"garbage", false}, Bad{R"({"id":3,"out":{"a":1,"a":1}})", false}}) {
    const auto reply = ParseReply(b.line, 3);
    ASSERT_FALSE(reply) << b.line;
    // With the next check, requires exactly one of the two sentinels, so a reply out of step is
    // told apart from a broken one.
    EXPECT_EQ(reply.error().Is(ErrWrongId), b.wrong_id) << b.line;
    EXPECT_EQ(reply.error().Is(ErrProtocol), !b.wrong_id) << b.line;
  }

  // Well-formed replies compare exactly: a number for a string, 1.0 for 1, a missing key.
  const auto expected = *ParseReply(R"({"id":3,"out":{"n":1,"t":"5"}})", 3);
  struct Case {
    std::string_view got;
    ErrorMode mode;
    std::string_view kind;
  };
  const std::string_view refusal = R"({"error":"a: x","id":3,"sentinel":"ErrA"})";
  const auto refused = *ParseReply(refusal, 3);
  // The expected side is a result here. Key order does not count, so the first case agrees, and a
  // refusal in place of a result is "refused".
  for (const Case& c : {
           Case{R"({"id":3,"out":{"t":"5","n":1}})", ErrorMode::kText, ""},
           Case{R"({"id":3,"out":{"n":1,"t":5}})", ErrorMode::kText, "result"},
           Case{R"({"id":3,"out":{"n":1.0,"t":"5"}})", ErrorMode::kText, "result"},
           Case{R"({"id":3,"out":{"n":1}})", ErrorMode::kText, "result"},
           Case{refusal, ErrorMode::kText, "refused"},
       }) {
    EXPECT_EQ(NameOf(Compare(expected, *ParseReply(c.got, 3), c.mode)), c.kind) << c.got;
  }
  // Now the expected side is the refusal, so a result is "accepted". The same changed text, "a:
  // y", disagrees under kText and passes under kSentinel, where a different sentinel still counts.
  for (const Case& c : {
           Case{R"({"id":3,"out":{"n":1,"t":"5"}})", ErrorMode::kText, "accepted"},
           Case{R"({"error":"a: y","id":3,"sentinel":"ErrA"})", ErrorMode::kText, "error text"},
           Case{R"({"error":"a: y","id":3,"sentinel":"ErrA"})", ErrorMode::kSentinel, ""},
           Case{R"({"error":"a: x","id":3,"sentinel":"ErrB"})", ErrorMode::kSentinel, "sentinel"},
       }) {
    EXPECT_EQ(NameOf(Compare(refused, *ParseReply(c.got, 3), c.mode)), c.kind) << c.got;
  }
}

TEST(ProtocolTest, OperationsExchange) {
  // Id 0 belongs to this exchange, and the request has no "in". A reply with id 1 is therefore a
  // wrong id even though its list is well formed.
  EXPECT_EQ(OperationsRequestLine(), R"({"id":0,"op":"operations"})");
  const std::string line = OperationsReplyLine({"a", "b_c"});
  EXPECT_EQ(line, R"({"id":0,"ops":["a","b_c"]})");
  EXPECT_EQ(*ParseOperationsReply(line), (std::vector<std::string>{"a", "b_c"}));
  EXPECT_TRUE(ParseOperationsReply(R"({"id":1,"ops":[]})").error().Is(ErrWrongId));
  EXPECT_TRUE(ParseOperationsReply(R"({"id":0,"ops":"a"})").error().Is(ErrProtocol));
}

}  // namespace
}  // namespace pellar::diff
