#include "pellar/diff/shrink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <string_view>

#include "pellar/cases/catalogue.h"
#include "pellar/diff/random_cases.h"
#include "qor/consensus/engine/chain/cert_codec.h"
#include "qor/hex/hex.h"

namespace pellar::diff {
namespace {

using qor::chain::QuorumCert;

std::string Wire(const QuorumCert& qc) { return qor::hex::Encode(*qor::chain::MarshalBinary(&qc)); }

TEST(ShrinkTest, CertificatesLoseVotesAndListsShrinkTogether) {
  QuorumCert qc{3, qor::chain::QCFinality, qor::chain::Vesk, {}, 2, {}};
  qc.Position.Height = 9;
  for (std::uint8_t i = 1; i <= 3; ++i) {
    qor::ids::NodeID n;
    n.bytes[0] = i;
    qc.Votes.push_back({n, true, qor::Bytes(96, i)});
  }
  const Row in{
      {"nodes", std::string(120, '1')}, {"pubkeys", std::string(3 * 96, 'a')}, {"wire", Wire(qc)}};
  const cases::Operation* op = cases::FindOperation("cert_verify");
  ASSERT_NE(op, nullptr);
  const std::vector<Row> out = Shrink(*op, in);

  QuorumCert fewer = qc;
  fewer.Votes.erase(fewer.Votes.begin() + 1);
  const Row without_vote_1{{"nodes", std::string(120, '1')},
                           {"pubkeys", std::string(3 * 96, 'a')},
                           {"wire", Wire(fewer)}};
  EXPECT_NE(std::find(out.begin(), out.end(), without_vote_1), out.end());
  // Node IDs and public keys lose the same item.
  const Row two_members{
      {"nodes", std::string(80, '1')}, {"pubkeys", std::string(2 * 96, 'a')}, {"wire", Wire(qc)}};
  EXPECT_NE(std::find(out.begin(), out.end(), two_members), out.end());
  QuorumCert zero = qc;
  zero.Position = {};
  const Row zero_position{{"nodes", std::string(120, '1')},
                          {"pubkeys", std::string(3 * 96, 'a')},
                          {"wire", Wire(zero)}};
  EXPECT_NE(std::find(out.begin(), out.end(), zero_position), out.end());
  EXPECT_EQ(std::find(out.begin(), out.end(), in), out.end());
}

TEST(ShrinkTest, ShorterStringsAndZeroedFieldsThenNothingLeft) {
  const cases::Operation* op = cases::FindOperation("cb58_encode");
  ASSERT_NE(op, nullptr);
  Row in{{"bytes", std::string("0a0b0c0d")}};
  const std::vector<Row> out = Shrink(*op, in);
  for (const std::string_view want : {"0a0b", "0a0b0c", "0b0c0d", "00000000"}) {
    EXPECT_NE(std::find(out.begin(), out.end(), Row{{"bytes", std::string(want)}}), out.end())
        << want;
  }
  EXPECT_TRUE(Shrink(*op, Row{{"bytes", std::string()}}).empty());
  const cases::Operation* n = cases::FindOperation("vesk_quorum");
  ASSERT_NE(n, nullptr);
  // 9 less 4, 2, 1 (halving toward zero) and less 8, 4, 2, 1 (each power of two below it).
  const std::vector<Row> smaller = Shrink(*n, Row{{"n", std::int64_t{-9}}});
  EXPECT_EQ(smaller, (std::vector<Row>{Row{{"n", std::int64_t{0}}}, Row{{"n", std::int64_t{-1}}},
                                       Row{{"n", std::int64_t{-5}}}, Row{{"n", std::int64_t{-7}}},
                                       Row{{"n", std::int64_t{-8}}}}));
}

// Shrinks `start` as pellar-diff does, keeping the first candidate on which `fails` holds, and
// returns the value of `key` where no candidate fails any more.
template <class Int, class Fails>
Int ShrunkBy(std::string_view op_name, const std::string& key, Int start, Fails fails) {
  const cases::Operation* op = cases::FindOperation(op_name);
  Row smallest{{key, start}};
  for (bool found = true; found;) {
    found = false;
    for (Row& r : Shrink(*op, smallest)) {
      if (!fails(std::get<Int>(r.at(key)))) continue;
      smallest = std::move(r);
      found = true;
      break;
    }
  }
  return std::get<Int>(smallest.at(key));
}

// A fault from 2^53 on, the width of a double's mantissa, shrinks to the first value that shows
// it, from anywhere above and in exact arithmetic: a half floor computed through a double is
// wrong first at 2^53 + 3 (which rounds up to 2^53 + 4) and right again at 2^53 + 5.
TEST(ShrinkTest, IntegersShrinkToTheFirstFailingValuePastABoundary) {
  constexpr std::uint64_t k2p53 = std::uint64_t{1} << 53;
  const auto through_double = [](std::uint64_t total) {
    return static_cast<std::uint64_t>(static_cast<double>(total) / 2) != total / 2;
  };
  for (const std::uint64_t start : {std::uint64_t{271698691003959714}, ~std::uint64_t{0},
                                    (std::uint64_t{1} << 63) + 12345, k2p53 + 7}) {
    SCOPED_TRACE(start);
    ASSERT_TRUE(through_double(start));
    EXPECT_EQ(ShrunkBy("half_stake_floor", "total", start, through_double), k2p53 + 3);
    EXPECT_EQ(
        ShrunkBy("half_stake_floor", "total", start, [&](std::uint64_t t) { return t >= k2p53; }),
        k2p53);
  }
  const auto from_minus_2p53 = [&](std::int64_t n) { return n <= -std::int64_t{k2p53}; };
  EXPECT_EQ(ShrunkBy("vesk_quorum", "n", std::numeric_limits<std::int64_t>::min(), from_minus_2p53),
            -std::int64_t{k2p53});
  EXPECT_EQ(ShrunkBy("vesk_quorum", "n", std::int64_t{-9}, [](std::int64_t n) { return n < -5; }),
            -6);
}

// A new operation comes with its two bodies, a generator of random requests (its own, or one
// that changes its catalogue cases) and catalogue cases (the extended suite's rows).
TEST(RandomCasesTest, EveryOperationHasCatalogueCasesAndRandomCases) {
  std::set<const cases::Operation*> catalogued;
  for (const cases::CaseFile& file : cases::Catalogue()) {
    for (const cases::Case& c : file.cases()) catalogued.insert(c.op);
  }
  std::vector<const cases::Operation*> ops;
  for (const cases::Operation& op : cases::Operations()) {
    EXPECT_NE(op.body, nullptr) << op.name;
    EXPECT_NE(op.through_c, nullptr) << op.name;
    EXPECT_NE(op.random, nullptr) << op.name;
    EXPECT_TRUE(catalogued.contains(&op)) << op.name;
    ops.push_back(&op);
  }
  // Operations are drawn evenly: 2000 cases miss none of a few dozen.
  std::set<const cases::Operation*> drawn;
  RandomCases random(1, ops);
  for (int i = 0; i < 2000 && drawn.size() < ops.size(); ++i) drawn.insert(random.Next().op);
  for (const cases::Operation* op : ops) EXPECT_TRUE(drawn.contains(op)) << op->name;
}

TEST(RandomCasesTest, SameSeedSameCasesAndEveryCaseWellFormed) {
  std::vector<const cases::Operation*> ops;
  for (const cases::Operation& op : cases::Operations()) ops.push_back(&op);
  RandomCases a(42, ops), b(42, ops), c(43, ops);
  bool differs = false;
  for (int i = 0; i < 400; ++i) {
    const DiffCase x = a.Next(), y = b.Next(), z = c.Next();
    ASSERT_EQ(x.op, y.op);
    ASSERT_EQ(x.inputs, y.inputs);
    differs = differs || x.op != z.op || x.inputs != z.inputs;
    const auto answer = x.op->Run(x.inputs);
    ASSERT_TRUE(answer) << x.op->name << ": " << answer.error().Text() << "\n"
                        << EncodeLine(x.inputs);
  }
  EXPECT_TRUE(differs);
}

}  // namespace
}  // namespace pellar::diff
