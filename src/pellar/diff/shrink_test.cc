#include "pellar/diff/shrink.h"

#include <gtest/gtest.h>

#include <algorithm>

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
  const cases::Operation* op = cases::findOperation("cert_verify");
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
  const cases::Operation* op = cases::findOperation("cb58_encode");
  ASSERT_NE(op, nullptr);
  Row in{{"bytes", std::string("0a0b0c0d")}};
  const std::vector<Row> out = Shrink(*op, in);
  for (const std::string_view want : {"0a0b", "0a0b0c", "0b0c0d", "00000000"}) {
    EXPECT_NE(std::find(out.begin(), out.end(), Row{{"bytes", std::string(want)}}), out.end())
        << want;
  }
  EXPECT_TRUE(Shrink(*op, Row{{"bytes", std::string()}}).empty());
  const cases::Operation* n = cases::findOperation("vesk_quorum");
  ASSERT_NE(n, nullptr);
  const std::vector<Row> halves = Shrink(*n, Row{{"n", std::int64_t{-9}}});
  EXPECT_EQ(halves, (std::vector<Row>{Row{{"n", std::int64_t{0}}}, Row{{"n", std::int64_t{-1}}},
                                      Row{{"n", std::int64_t{-4}}}, Row{{"n", std::int64_t{-8}}}}));
}

TEST(RandomCasesTest, SameSeedSameCasesAndEveryCaseWellFormed) {
  std::vector<const cases::Operation*> ops;
  for (const cases::Operation& op : cases::operations()) ops.push_back(&op);
  RandomCases a(42, ops), b(42, ops), c(43, ops);
  bool differs = false;
  for (int i = 0; i < 400; ++i) {
    const DiffCase x = a.Next(), y = b.Next(), z = c.Next();
    ASSERT_EQ(x.op, y.op);
    ASSERT_EQ(x.inputs, y.inputs);
    differs = differs || x.op != z.op || x.inputs != z.inputs;
    const auto answer = cases::Run(x.op->name, x.inputs);
    ASSERT_TRUE(answer) << x.op->name << ": " << answer.error().Text() << "\n"
                        << EncodeLine(x.inputs);
  }
  EXPECT_TRUE(differs);
}

}  // namespace
}  // namespace pellar::diff
