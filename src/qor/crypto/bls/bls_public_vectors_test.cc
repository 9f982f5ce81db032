// The public Wycheproof suite for the basic scheme with our ciphersuite (public keys in G1,
// signatures in G2, tag "BLS_SIG_BLS12381G2_XMD:SHA-256_SSWU_RO_NUL_"), from
// tests/testdata/wycheproof.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pellar/json_reader.h"
#include "qor/crypto/bls/bls.h"
#include "qor/hex/hex.h"
#include "testing/files.h"

namespace qor::bls {
namespace {

using pellar::Json;
using qor::testing::ReadFile;

// Walks the suite group by group: a group carries one public key, and each of its tests a message,
// a signature and the expected verdict. An ASSERT ends the whole test when the data has an
// unexpected shape, while a failed EXPECT lets the remaining vectors run.
TEST(BlsWycheproofTest, BasicSchemeVerify) {
  const std::filesystem::path path =
      std::filesystem::path(PELLAR_TESTDATA_DIR) / "wycheproof/bls_sig_g2_basic_verify_test.json";
  const std::string text = ReadFile(path);
  const auto parsed = pellar::ReadJson(text);
  ASSERT_TRUE(parsed.has_value()) << path.string() << ": " << parsed.error().Text();
  const Json& suite = *parsed;
  ASSERT_EQ(suite["schema"].text, "bls_sig_verify_schema.json");

  std::size_t run = 0;
  for (const Json& group : suite["testGroups"].items) {
    ASSERT_EQ(group["type"].text, "BlsSigVerify");
    // Under another tag valid signatures would fail to verify, so the group's tag has to equal the
    // module's own before its vectors run.
    ASSERT_EQ(group["ciphersuite"].text, dstSignature);
    ASSERT_EQ(group["publicKey"]["group"].text, "G1");
    const auto pk_bytes = hex::Decode(group["publicKey"]["pk"].text);
    ASSERT_TRUE(pk_bytes.has_value());
    const auto pk = PublicKeyFromCompressedBytes(*pk_bytes);
    // A refused key doesn't end the group: its tests still run below, and they have to be marked
    // invalid because `verified` needs a key.
    if (!pk.has_value()) {
      // Every refused key is named by its vectors' first flag; the refusal must say the same.
      const std::string& flag = group["tests"].items.at(0)["flags"].items.at(0).text;
      const errors::Error& e = pk.error();
      const bool agrees =
          (flag == "IdentityPoint" && e.Is(ErrPublicKeyInfinity)) ||
          (flag == "InvalidFlags" && e.Is(ErrPublicKeyEncoding)) ||
          (flag == "InvalidEncoding" && (e.Is(ErrPublicKeyEncoding) || e.Is(ErrPublicKeyLength))) ||
          (flag == "NotOnCurve" && e.Is(ErrPublicKeyNotOnCurve)) ||
          (flag == "NotInSubgroup" && e.Is(ErrPublicKeyNotInGroup)) ||
          (flag == "FieldBoundary" &&
           (e.Is(ErrPublicKeyNotOnCurve) || e.Is(ErrPublicKeyNotInGroup)));
      EXPECT_TRUE(agrees) << group["publicKey"]["pk"].text << " (" << flag << "): " << e.Text();
    }

    for (const Json& test : group["tests"].items) {
      ++run;
      const std::string id = "tcId " + test["tcId"].text + " (" + test["comment"].text + ")";
      const std::string& result = test["result"].text;
      ASSERT_TRUE(result == "valid" || result == "invalid") << id << ": result " << result;
      const auto msg = hex::Decode(test["msg"].text);
      const auto sig_bytes = hex::Decode(test["sig"].text);
      ASSERT_TRUE(msg.has_value() && sig_bytes.has_value()) << id;

      const auto sig = SignatureFromBytes(*sig_bytes);
      // A signature that doesn't decode and one that decodes but doesn't verify both give false
      // here. The has_value checks come first because Verify's arguments are dereferenced.
      const bool verified = pk.has_value() && sig.has_value() && Verify(*pk, *sig, *msg);
      EXPECT_EQ(verified, result == "valid") << id;
      if (sig.has_value()) {
        // An accepted signature has to encode back to its input, so a second accepted encoding of
        // the same point would show up here.
        EXPECT_EQ(SignatureToBytes(*sig), *sig_bytes) << id;
      }
    }
  }
  // Compared as text, the form in which the reader hands out the number; a mismatch means that
  // tests were passed over.
  EXPECT_EQ(std::to_string(run), suite["numberOfTests"].text);
}

}  // namespace
}  // namespace qor::bls
