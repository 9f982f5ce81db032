#include "pellar/cases/catalogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <variant>

#include "pellar/cases/ops.h"
#include "pellar/core/cert/fixtures.h"
#include "pellar/json_reader.h"
#include "qor/hex/hex.h"
#include "testing/bytes.h"
#include "testing/files.h"

namespace pellar::cases {
namespace {

using qor::testing::Repeat;

// Every row of the extended suite by name, made once for the whole test program.
const std::map<std::string, Row>& Rows() {
  static const std::map<std::string, Row> rows = [] {
    const FixtureRun run;
    std::map<std::string, Row> out;
    for (const CaseFile& file : Catalogue()) {
      for (Row& row : RowsOf(file)) {
        std::string name = std::get<std::string>(row.at("name"));
        out.emplace(std::move(name), std::move(row));
      }
    }
    return out;
  }();
  return rows;
}

const std::string& Text(const Row& row, const std::string& key) {
  return std::get<std::string>(row.at(key));
}

const Row& At(const std::string& name) {
  const auto it = Rows().find(name);
  if (it == Rows().end()) ADD_FAILURE() << "no row " << name;
  static const Row kNone;
  return it == Rows().end() ? kNone : it->second;
}

// `row` without its name, op and outputs: the request that made it.
Row Inputs(const Row& row) {
  Row in;
  const Operation* op = FindOperation(Text(row, "op"));
  if (op == nullptr) {
    ADD_FAILURE() << Text(row, "op") << " is not in the registry's list";
    return in;
  }
  for (const Key& k : op->inputs) in[std::string(k.name)] = row.at(std::string(k.name));
  return in;
}

TEST(CatalogueTest, EveryCaseIsWellFormedAndNamedOnce) {
  std::set<std::string> names, files;
  std::size_t count = 0;
  for (const CaseFile& file : Catalogue()) {
    EXPECT_TRUE(files.insert(std::string(file.file)).second) << file.file;
    for (const Case& c : file.cases()) {
      ++count;
      EXPECT_TRUE(names.insert(c.name).second) << c.name << " named twice";
      const auto answer = c.op->Run(c.inputs);
      EXPECT_TRUE(answer.has_value()) << c.name << ": " << answer.error().Text();
    }
  }
  EXPECT_EQ(Rows().size(), count);
}

// Every refusal the library can give is reached by a row, apart from those no input reaches: an
// absent certificate, verifier or profile (the operations always pass one), and the two refusals
// of inputs of gigabytes (a cb58 payload over 2^31 bytes, a certificate of 2^32 votes).
TEST(CatalogueTest, EverySentinelIsReachedByARow) {
  // The Base58 decoder's sentinels reach rows only beneath ErrBase58Decoding, which names them.
  const std::set<std::string_view> unreachable = {
      "ErrQCNil",
      "ErrQCVerifierNil",
      "ErrProfileNil",
      "ErrBridgeProfileNil",
      "ErrQCTooLarge",
      "errEncodingOverFlow",
      "ErrBase58ZeroLength",
      "ErrBase58HighBit",
      "ErrBase58InvalidDigit",
      "ErrBase58Overflow",
  };
  std::set<std::string> reached;
  for (const auto& [name, row] : Rows()) {
    if (row.contains("sentinel")) reached.insert(Text(row, "sentinel"));
  }
  for (const NamedSentinel& s : Sentinels()) {
    if (unreachable.contains(s.name)) continue;
    EXPECT_TRUE(reached.contains(std::string(s.name))) << s.name << " is reached by no row";
  }
}

// Texts and values fixed independently of this library: examples from the engine's
// documentation and the published BLS12-381 constants.
TEST(CatalogueTest, KnownAnswers) {
  const struct {
    std::string row, key, want;
  } kCases[] = {
      {"node_id_string/empty", "text", "NodeID-111111111111111111116DBWJs"},
      {"node_id_string/empty", "json", "\"NodeID-111111111111111111116DBWJs\""},
      {"node_id_string/second_fixture_voter", "text", "NodeID-111111126DzLvVpBBbrzgVAVXctcHw"},
      {"node_id_from_string/second_fixture_voter", "node_id",
       "0000000000000002000000000000000000000000"},
      {"cb58_encode/abc", "text", "4h3cAa8JbE"},
      {"cb58_decode/abc", "bytes", "616263"},
      {"cb58_decode/empty_text", "error", "base58 decoding error: zero length string"},
      {"cb58_decode/four_zero_bytes", "sentinel", "ErrBadChecksum"},
      {"cb58_decode/three_zero_bytes", "sentinel", "ErrMissingChecksum"},
      {"node_id_from_string/payload_19_bytes", "error",
       "invalid hash length: expected 20 bytes but got 19"},
      {"node_id_unmarshal_json/nine_bytes", "error",
       "insufficient NodeID length: expected to be > 9"},
      {"node_id_unmarshal_json/unquoted", "sentinel", "errMissingQuotes"},
      // The G1 generator, and its negation (secret key r - 1) differing only in the sign flag.
      {"public_key/one", "pk",
       "97f1d3a73197d7942695638c4fa9ac0fc3688c4f9774b905a14e3a3f171bac586c55e83ff97a1aeffb3af00adb2"
       "2"
       "c6bb"},
      {"public_key/r_minus_one", "pk",
       "b7f1d3a73197d7942695638c4fa9ac0fc3688c4f9774b905a14e3a3f171bac586c55e83ff97a1aeffb3af00adb2"
       "2"
       "c6bb"},
      {"secret_key_from_seed/31_bytes", "error", "seed must be at least 32 bytes"},
      {"secret_key_from_bytes/r", "sentinel", "ErrFailedSecretKeyDeserialize"},
      {"signature_from_bytes/infinity", "sig", "c0" + Repeat("00", 95)},
      {"signature_from_bytes/flags_ci_", "sentinel", "ErrFailedSignatureDecompress"},
      {"profile_validate/hash_suite_unknown", "error",
       "ChainSecurityProfile: field has unknown enum value: HashSuiteID=0x03 is unknown"},
      {"profile_validate/high_value_none", "error",
       "ChainSecurityProfile: field has invalid value: HighValueSchemeID=none \u2014 high-value "
       "roots require Dravel-M-65 or Dravel-M-87 (NIST PQ Cat 3+)"},
      {"profile_validate/wallet_unknown", "error",
       "ChainSecurityProfile: field has unknown enum value: WalletSchemeID=0x41 is unknown"},
      {"profile_validate/recovery_none_with_dravel65", "error",
       "ChainSecurityProfile: field has invalid value: RecoverySchemeNone requires "
       "HighValueSchemeID \u2208 {Dravel-M-87, ML-DSA-87}; got dravel-m-65"},
      {"profile_validate/proof_policy_not_pq", "error",
       "ChainSecurityProfile: field has invalid value: ProofPolicyID=proof-policy(0x12) is not "
       "post-quantum"},
      {"profile_validate/backend_dev_only", "error",
       "ChainSecurityProfile: field has invalid value: AllowedProofBackends contains "
       "non-production "
       "risc0-raw-stark-dev"},
      {"bridge_profile_validate/labelled_pq_with_bls_aggregate", "sentinel",
       "ErrBridgeProfileClassicalUnderStrict"},
  };
  for (const auto& c : kCases) {
    const Row& row = At(c.row);
    ASSERT_TRUE(row.contains(c.key)) << c.row << " has no " << c.key;
    EXPECT_EQ(Text(row, c.key), c.want) << c.row << " " << c.key;
  }
  // Integers from the threshold formulas, worked by hand.
  EXPECT_EQ(At("vesk_quorum/max").at("vesk_quorum"), Value(std::int64_t{4611686018427387904}));
  EXPECT_EQ(At("equal_stake_supermajority_threshold/seven").at("equal_stake_supermajority"),
            Value(std::int64_t{5}));
  EXPECT_EQ(At("two_thirds_stake_floor/two_to_the_63").at("two_thirds_floor"),
            Value(std::uint64_t{6148914691236517205u}));
  EXPECT_EQ(At("alpha_for_k/ten_thousand").at("alpha_for_k"), Value(std::int64_t{6900}));
  // Reordering the lists of a profile keeps its digest; a repeated element does not.
  EXPECT_EQ(Text(At("profile_hash/strict_lists_reordered"), "digest"),
            Text(At("profile_hash/builtin_strict"), "digest"));
  EXPECT_NE(Text(At("profile_hash/fips_backend_repeated"), "digest"),
            Text(At("profile_hash/builtin_fips"), "digest"));
}

// The vote message layout, built here byte by byte: tag, version, type, then the position with
// the canonical IDs falling back each on its own, then the accept byte.
TEST(CatalogueTest, VoteMessagesFollowTheLayout) {
  for (const auto& [name, row] : Rows()) {
    if (Text(row, "op") != "vote_message") continue;
    const auto id = [&](const char* key) { return Text(row, key); };
    const auto be = [](std::uint64_t v, int bytes) {
      std::string out;
      for (int i = bytes - 1; i >= 0; --i) {
        static constexpr char kHex[] = "0123456789abcdef";
        const auto b = static_cast<unsigned>((v >> (8 * i)) & 0xff);
        out += kHex[b >> 4];
        out += kHex[b & 0xf];
      }
      return out;
    };
    const std::string zero = Repeat("00", 32);
    std::string want =
        "514f522f636861696e2f766f74652f763200"
        "0003"
        "01";
    want += id("chain_id");
    want += be(std::get<std::uint64_t>(row.at("height")), 8);
    want += be(std::get<std::uint64_t>(row.at("round")), 4);
    want += id("canonical_id") == zero ? id("block_id") : id("canonical_id");
    want += id("parent_canonical_id") == zero ? id("parent_id") : id("parent_canonical_id");
    want += id("execution_state_root") + id("payload_root") + id("validator_set_root");
    want += std::get<bool>(row.at("accept")) ? "01" : "00";
    EXPECT_EQ(Text(row, "message"), want) << name;
  }
}

// A decoded certificate encodes back to its bytes, and its fields stand where the layout puts
// them; a refused encoding names the offset where it broke.
TEST(CatalogueTest, DecodedCertificatesEncodeBack) {
  std::size_t decoded = 0;
  for (const auto& [name, row] : Rows()) {
    if (Text(row, "op") != "unmarshal_binary" || row.contains("error")) continue;
    ++decoded;
    Row fields = row;
    const std::string wire = Text(row, "wire");
    for (const char* key : {"name", "op", "wire"}) fields.erase(key);
    EXPECT_EQ(*ops::kMarshalBinary.Run(fields), (Row{{"wire", wire}})) << name;
    EXPECT_EQ(wire.substr(2 * 4, 64), Text(row, "chain_id")) << name;
    EXPECT_EQ(wire.substr(2 * 112, 64), Text(row, "canonical_id")) << name;
    EXPECT_EQ(wire.substr(2 * 240, 64), Text(row, "validator_set_root")) << name;
    EXPECT_EQ(wire.substr(2 * 280), Text(row, "votes")) << name;
    EXPECT_EQ(std::stoull(wire.substr(2 * 272, 8), nullptr, 16),
              std::get<std::uint64_t>(row.at("threshold")))
        << name;
  }
  EXPECT_GE(decoded, 7u);
  for (const auto& [name, row] : Rows()) {
    if (Text(row, "op") != "marshal_binary") continue;
    const Row back = *ops::kUnmarshalBinary.Run({{"wire", Text(row, "wire")}});
    for (const auto& [key, value] : back) EXPECT_EQ(row.at(key), value) << name << " " << key;
  }
  EXPECT_EQ(
      Text(At("unmarshal_binary/refuse_header_ends_at_44"), "error"),
      "chain: quorum cert encoding shorter than its 280-byte header: input ends at offset 44");
  EXPECT_EQ(Text(At("unmarshal_binary/refuse_accept_byte_2"), "error"),
            "chain: quorum cert vote accept byte is neither 0 nor 1: vote 0 at offset 300: 0x02");
}

// A batch's answer is the index of the first entry that fails when checked alone.
TEST(CatalogueTest, BatchesAgreeWithEntriesCheckedAlone) {
  for (const auto& [name, row] : Rows()) {
    if (Text(row, "op") != "batch_verify") continue;
    const std::string& pks = Text(row, "pks");
    const std::string& sigs = Text(row, "sigs");
    const std::size_t n = pks.size() / 96;
    std::size_t first = n;
    for (std::size_t i = 0; i < n && first == n; ++i) {
      const Row alone = *ops::kVerify.Run({{"pk", pks.substr(96 * i, 96)},
                                           {"sig", sigs.substr(192 * i, 192)},
                                           {"message", Text(row, "message")}});
      if (!std::get<bool>(alone.at("valid"))) first = i;
    }
    EXPECT_EQ(row.at("first_invalid"), Value(std::uint64_t{first})) << name;
  }
  // The adversarial batches fail where they should, not only where a plain check would.
  EXPECT_EQ(At("batch_verify/cancellation_pair").at("first_invalid"), Value(std::uint64_t{0}));
  EXPECT_EQ(At("batch_verify/rogue_key_pair").at("first_invalid"), Value(std::uint64_t{0}));
  EXPECT_EQ(At("batch_verify/sixteen_invalid_at_9").at("first_invalid"), Value(std::uint64_t{9}));
}

// The answers of the rows match a fresh request: the files say what the library says.
TEST(CatalogueTest, RowsRepeatTheirAnswer) {
  for (const auto& [name, row] : Rows()) {
    const Operation* op = FindOperation(Text(row, "op"));
    ASSERT_NE(op, nullptr) << name << ": " << Text(row, "op") << " is not in the registry's list";
    const auto answer = op->Run(Inputs(row));
    ASSERT_TRUE(answer.has_value()) << name << ": " << answer.error().Text();
    for (const auto& [key, value] : *answer) EXPECT_EQ(row.at(key), value) << name << " " << key;
  }
}

// The verify and public-key operations give the answers of the public Wycheproof suite.
TEST(CatalogueTest, VerifyAgreesWithWycheproof) {
  const std::string text = qor::testing::ReadFile(std::filesystem::path(PELLAR_TESTDATA_DIR) /
                                                  "wycheproof/bls_sig_g2_basic_verify_test.json");
  const auto suite = ReadJson(text);
  ASSERT_TRUE(suite.has_value());
  std::size_t run = 0;
  for (const Json& group : (*suite)["testGroups"].items) {
    const std::string& pk = group["publicKey"]["pk"].text;
    for (const Json& test : group["tests"].items) {
      const auto answer =
          ops::kVerify.Run({{"pk", pk}, {"sig", test["sig"].text}, {"message", test["msg"].text}});
      ASSERT_TRUE(answer.has_value()) << test["tcId"].text << ": " << answer.error().Text();
      EXPECT_EQ(answer->at("valid"), Value(test["result"].text == "valid")) << test["tcId"].text;
      ++run;
    }
  }
  EXPECT_EQ(std::to_string(run), (*suite)["numberOfTests"].text);
}

}  // namespace
}  // namespace pellar::cases
