/*
 * Runs the operations of the catalogue on fixed and generated requests and checks their key tables
 * and record mappings. The tests rest on two levels of failure: Run yields a Row both for an
 * answer and for a refusal by the library, which then carries the error and sentinel keys, while a
 * request that cannot be read yields an error that is ErrMalformedCase. Some tests sweep
 * Operations(), so an operation added there is covered without a new test; others pin known
 * values. The record tests take rows through Read and Write and compare both ends. No test leaves
 * state for another.
 */
#include "pellar/cases/ops.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "pellar/cases/records.h"
#include "qor/consensus/config/profiles.h"
#include "qor/hex/hex.h"
#include "testing/bytes.h"
#include "testing/files.h"

namespace pellar::cases {
namespace {

using qor::testing::Repeat;
using ::testing::HasSubstr;

// A result that holds a row becomes a fixed phrase, so a matcher that expected an error fails with
// readable output and error() is not called on a success.
std::string Failure(const qor::errors::Result<Row>& r) {
  return r ? std::string("an answer") : std::string(r.error().Text());
}

// The check goes from the headers to the list: each exported sentinel found in the source tree
// must appear in Sentinels(), and no name may appear there twice.
TEST(CasesTest, EverySentinelOfTheInstalledHeadersHasItsName) {
  std::set<std::string> named;
  for (const NamedSentinel& s : Sentinels()) {
    EXPECT_TRUE(named.insert(std::string(s.name)).second) << s.name << " named twice";
  }
  // A declaration begins its line; a comment that shows one does not.
  const std::regex declared(R"((?:^|\n)QOR_EXPORT extern const errors::Sentinel (Err\w+);)");
  std::size_t seen = 0;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(PELLAR_SOURCE_DIR "/src/qor")) {
    const std::string path = entry.path().string();
    if (entry.path().extension() != ".h" || path.ends_with("_internal.h")) continue;
    const std::string text = qor::testing::ReadFile(entry.path());
    // The iterator refers into text, so text has to be a named string that outlives the loop. A
    // match stops at the semicolon, which leaves the following newline for the next declaration to
    // begin with.
    for (std::sregex_iterator m(text.begin(), text.end(), declared), end; m != end; ++m) {
      ++seen;
      EXPECT_TRUE(named.contains((*m)[1].str())) << (*m)[1] << " of " << path << " has no name";
    }
  }
  EXPECT_GT(seen, 0u);  // the pattern still matches how sentinels are declared
}

// Lookup must return the very object listed, not an equal copy, because other code, such as the
// catalogue map in Random, uses the address of an operation as its identity.
TEST(CasesTest, OperationsHaveDistinctNamesAndKeys) {
  std::set<std::string_view> names;
  for (const Operation& op : Operations()) {
    EXPECT_TRUE(names.insert(op.name).second) << op.name;
    EXPECT_EQ(FindOperation(op.name), &op);
    // The set starts with the reserved keys and then takes inputs and outputs together, so an
    // output may not reuse the name of an input either.
    std::set<std::string_view> keys{kErrorKey, kSentinelKey, "name", "op"};
    for (const auto* list : {&op.inputs, &op.outputs}) {
      for (const Key& k : *list) {
        EXPECT_TRUE(keys.insert(k.name).second) << op.name << " repeats or reserves " << k.name;
        // The item width of a list serves as a divisor when items are counted, so it must not be
        // zero.
        EXPECT_TRUE(k.kind != Kind::kHexList || k.bytes > 0) << op.name << " " << k.name;
      }
    }
  }
  EXPECT_EQ(FindOperation("no_such_op"), nullptr);
}

// Each Run here is dereferenced at once, so refusals by the library count as rows too: the last
// three requests are well formed and come back with error and sentinel keys.
TEST(CasesTest, AnswersAndRefusals) {
  EXPECT_EQ(*ops::kCb58Encode.Run({{"bytes", std::string("616263")}}),
            (Row{{"text", std::string("4h3cAa8JbE")}}));
  // The largest total is odd, so this pins the rounding: half of 2^64 - 1 is rounded down to 2^63
  // - 1.
  EXPECT_EQ(*ops::kHalfStakeFloor.Run({{"total", std::uint64_t{18446744073709551615u}}}),
            (Row{{"half_floor", std::uint64_t{9223372036854775807u}}}));
  EXPECT_EQ(*ops::kAlphaForK.Run({{"n", std::int64_t{100}}}),
            (Row{{"alpha_for_k", std::int64_t{69}}}));
  // An integer given in the other alternative is taken when it fits.
  EXPECT_EQ(*ops::kVeskQuorum.Run({{"n", std::uint64_t{4}}}),
            (Row{{"vesk_quorum", std::int64_t{3}}}));
  EXPECT_EQ(*ops::kNodeIDString.Run({{"node_id", Repeat("00", 20)}}),
            (Row{{"text", std::string("NodeID-111111111111111111116DBWJs")},
                 {"json", std::string("\"NodeID-111111111111111111116DBWJs\"")}}));
  EXPECT_EQ(*ops::kCb58Decode.Run({{"text", std::string("")}}),
            (Row{{"error", std::string("base58 decoding error: zero length string")},
                 {"sentinel", std::string("ErrBase58Decoding")}}));
  // The seed is one byte short of the 32 that the message asks for.
  EXPECT_EQ(*ops::kSecretKeyFromSeed.Run({{"seed", Repeat("00", 31)}}),
            (Row{{"error", std::string("seed must be at least 32 bytes")},
                 {"sentinel", std::string("")}}));
  EXPECT_EQ(*ops::kNodeIDFromString.Run({{"text", std::string("NodeID-111")}}),
            (Row{{"error", std::string("input string is smaller than the checksum size")},
                 {"sentinel", std::string("ErrMissingChecksum")}}));
}

// Each request has one thing wrong, and the expected reason names the key at fault. In the case of
// the extra key, for instance, bytes is present and valid, so only the unknown key can cause the
// error.
TEST(CasesTest, MalformedRequestsAreNotLibraryAnswers) {
  const std::string id20 = Repeat("00", 20);
  const struct {
    const Operation& op;
    Row inputs;
    std::string reason;
  } kCases[] = {
      {ops::kCb58Encode, {}, "missing key bytes"},
      {ops::kCb58Encode, {{"bytes", std::string("")}, {"extra", true}}, "unexpected key extra"},
      {ops::kCb58Encode, {{"bytes", std::string("abc")}}, "bytes is not lower-case hex text"},
      {ops::kCb58Encode, {{"bytes", std::string("AB")}}, "bytes is not lower-case hex text"},
      {ops::kCb58Encode, {{"bytes", std::uint64_t{1}}}, "bytes is not lower-case hex text"},
      {ops::kNodeIDString, {{"node_id", Repeat("00", 19)}}, "node_id must hold 20 bytes, not 19"},
      {ops::kKeyTable,
       {{"nodes", Repeat("00", 21)}, {"pubkeys", std::string("")}},
       "nodes must hold items of 20 bytes"},
      {ops::kKeyTable,
       {{"nodes", id20}, {"pubkeys", std::string("")}},
       "nodes and pubkeys differ in number"},
      {ops::kHalfStakeFloor, {{"total", std::int64_t{-1}}}, "total is out of range"},
      {ops::kHalfStakeFloor, {{"total", true}}, "total is not an integer"},
      {ops::kVeskQuorum, {{"n", std::uint64_t{1} << 63}}, "n is out of range"},
      {ops::kNodeIDFromString, {{"text", false}}, "text is not a text"},
      {ops::kVerify,
       {{"message", std::string("")}, {"pk", std::string("")}, {"sig", std::int64_t{0}}},
       "sig is not lower-case hex text"},
  };
  for (const auto& c : kCases) {
    const auto r = c.op.Run(c.inputs);
    // An assertion, not an expectation: the lines below read error(), which needs a failed result.
    ASSERT_FALSE(r) << c.op.name;
    EXPECT_TRUE(r.error().Is(ErrMalformedCase));
    EXPECT_THAT(Failure(r), HasSubstr(c.reason)) << c.op.name;
  }
  // Vote records that do not parse, and a vote_count that does not count them.
  Row cert = *ops::kUnmarshalBinary.Run({{"wire", Repeat("00", 280)}});
  // A vote with an empty signature takes 20 + 1 + 4 = 25 bytes, so this is one whole vote. The
  // certificate was read from 280 zero bytes, a 276-byte header and a 4-byte count of 0, so its
  // vote_count still says 0.
  cert["votes"] = Repeat("00", 25);
  EXPECT_THAT(Failure(ops::kMarshalBinary.Run(cert)), HasSubstr("vote_count is not the number"));
  // One byte less than the smallest vote, so parsing fails before any count can matter.
  cert["votes"] = Repeat("00", 24);
  EXPECT_THAT(Failure(ops::kMarshalBinary.Run(cert)), HasSubstr("not a sequence of whole vote"));
}

// Every operation answers a well-formed request of zero values (a result or a refusal of the
// library), and each of its keys missing or of another kind makes the request malformed.
TEST(CasesTest, EveryOperationTellsMalformedRequestsFromAnswers) {
  for (const Operation& op : Operations()) {
    Row zeros;
    for (const Key& k : op.inputs) {
      Value v;
      // Lists start empty, which keeps paired lists equal in number; fixed-width hex gets its full
      // width, as a shorter string would be malformed. The default covers the unsigned integers of
      // each width.
      switch (k.kind) {
        case Kind::kHex:
          v = Repeat("00", k.bytes);
          break;
        case Kind::kHexList:
        case Kind::kText:
          v = std::string();
          break;
        case Kind::kBool:
          v = false;
          break;
        case Kind::kI64:
          v = std::int64_t{0};
          break;
        default:
          v = std::uint64_t{0};
      }
      zeros[std::string(k.name)] = v;
    }
    const auto answer = op.Run(zeros);
    ASSERT_TRUE(answer.has_value()) << op.name << ": " << answer.error().Text();
    // A refusal has its own keys, so the outputs are checked only on an answer. Presence of each
    // key plus an equal size means that there are no further keys.
    if (!answer->contains(std::string(kErrorKey))) {
      for (const Key& k : op.outputs) EXPECT_TRUE(answer->contains(std::string(k.name))) << op.name;
      EXPECT_EQ(answer->size(), op.outputs.size()) << op.name;
    }
    for (const Key& k : op.inputs) {
      Row missing = zeros;
      missing.erase(std::string(k.name));
      // A boolean is the wrong kind for every key but a boolean one, which gets text instead. An
      // integer would not do for integer keys, since the other signedness is accepted when the
      // value fits.
      const Value other = k.kind == Kind::kBool ? Value(std::string("true")) : Value(true);
      Row wrong = zeros;
      wrong[std::string(k.name)] = other;
      for (const Row* bad : {&missing, &wrong}) {
        const auto r = op.Run(*bad);
        ASSERT_FALSE(r.has_value()) << op.name << " " << k.name;
        EXPECT_TRUE(r.error().Is(ErrMalformedCase)) << op.name << " " << k.name;
      }
    }
  }
}

TEST(CasesTest, UnmarshalThenMarshalGivesTheWireBack) {
  // A header of counting bytes, then a reject vote with an empty signature and an accept vote
  // with a 3-byte one.
  qor::Bytes header(276);
  // Each byte holds its own offset modulo 256, so a field read from the wrong place shows a wrong
  // value. Round sits at offset 44, or 0x2c, and is read big-endian as 0x2c2d2e2f.
  for (std::size_t i = 0; i < header.size(); ++i) header[i] = static_cast<std::uint8_t>(i);
  std::string wire = qor::hex::Encode(header);
  wire += "00000002";
  wire += Repeat("11", 20) + "00" + "00000000";
  wire += Repeat("22", 20) + "01" + "00000003" + "abcdef";
  const Row fields = *ops::kUnmarshalBinary.Run({{"wire", wire}});
  EXPECT_EQ(fields.at("vote_count"), Value(std::uint64_t{2}));
  EXPECT_EQ(fields.at("round"), Value(std::uint64_t{0x2c2d2e2f}));
  EXPECT_EQ(*ops::kMarshalBinary.Run(fields), (Row{{"wire", wire}}));
}

// A row with a distinct value under every key of `fields` (each within its key's kind) reads into
// a record that writes back to the same row: no two keys share a member, and every key is read
// and written with its width.
template <class R, class... Fs>
void ExpectRoundTrip(const std::tuple<Fs...>& fields) {
  // The counter n rises by one per key, and the comma fold visits the keys from left to right. The
  // third key, if it is 4-byte hex, gets 03030303, so a width cut short shows up in the row
  // written back.
  Row row;
  std::uint64_t n = 0;
  std::apply(
      [&](const auto&... f) {
        const auto value = [&](const Key& k) -> Value {
          ++n;
          switch (k.kind) {
            case Kind::kHex:
              return Repeat(qor::hex::Encode(qor::Bytes{static_cast<std::uint8_t>(n)}), k.bytes);
            case Kind::kHexList:
              return qor::hex::Encode(qor::Bytes{static_cast<std::uint8_t>(n), 0xff});
            case Kind::kText:
              return "text " + std::to_string(n);
            case Kind::kBool:
              // Booleans have just two values, so they alternate by position and two of them can
              // be equal.
              return n % 2 == 0;
            default:
              return n;
          }
        };
        ((row[std::string(f.name)] = value(f.ToKey())), ...);
      },
      fields);
  const R record = records::Read<R>(row, fields);
  Row again;
  records::Write(record, fields, again);
  EXPECT_EQ(again, row);
}

TEST(RecordsTest, EachRecordRoundTripsThroughItsKeys) {
  ExpectRoundTrip<qor::chain::VotePosition>(records::kPosition);
  ExpectRoundTrip<qor::chain::QuorumCert>(records::kCertHeader);
  ExpectRoundTrip<qor::config::ChainSecurityProfile>(records::kProfile);
  ExpectRoundTrip<qor::config::BridgeProfile>(records::kBridge);
  // The writers the catalogue uses give the keys the operations read.
  const qor::config::ChainSecurityProfile strict = [] {
    // The profile is copied, so clearing the hash does not touch the builtin one.
    auto p = (*qor::config::Builtins())->strictPQProfile;
    p.ProfileHash = {};
    return p;
  }();
  EXPECT_EQ(
      records::Read<qor::config::ChainSecurityProfile>(ProfileInputs(strict), records::kProfile),
      strict);
  // Run refuses missing and unexpected keys alike, so the writer has to supply exactly as many
  // keys as the operation reads.
  EXPECT_EQ(FindOperation("profile_validate")->inputs.size(), ProfileInputs(strict).size());
  // The operation takes one input besides those of the position.
  EXPECT_EQ(FindOperation("vote_message")->inputs.size(),
            PositionInputs(qor::chain::VotePosition{}).size() + 1);
}

}  // namespace
}  // namespace pellar::cases
