// The public Wycheproof suite for the basic scheme with our ciphersuite (public keys in G1,
// signatures in G2, tag "BLS_SIG_BLS12381G2_XMD:SHA-256_SSWU_RO_NUL_"), read in place.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "crypto/bls/bls.h"
#include "hex/hex.h"

namespace qor::bls {
namespace {

// Just enough JSON for the suite: objects, arrays, strings with simple escapes, and numbers,
// true, false and null kept as their text.
struct Json {
  std::string text;  // strings, and numbers and literals as written
  std::vector<Json> items;
  std::map<std::string, Json> members;

  // A missing key gives an empty value instead of a failure, so lookups can be chained: an absent
  // "publicKey" makes ["publicKey"]["pk"].text an empty string. The reference to the shared static
  // stays valid after the call.
  const Json& operator[](const std::string& key) const {
    static const Json missing;
    const auto it = members.find(key);
    return it == members.end() ? missing : it->second;
  }
};

// Recursive descent over a borrowed view, so the text must outlive the reader. Value picks the
// form by the first character and calls itself for nested values. The methods share pos_, which is
// not reset, so a reader serves one Read. After a false return the output may be partly filled.
class JsonReader {
 public:
  explicit JsonReader(std::string_view in) : in_(in) {}

  bool Read(Json& out) {
    if (!Value(out)) return false;
    Space();
    return pos_ == in_.size();
  }

 private:
  void Space() {
    while (pos_ < in_.size() &&
           std::string_view(" \t\r\n").find(in_[pos_]) != std::string_view::npos) {
      ++pos_;
    }
  }
  // Skips whitespace even when the character does not match, so callers can try one character
  // after another.
  bool Eat(char c) {
    Space();
    if (pos_ < in_.size() && in_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  bool String(std::string& out) {
    if (!Eat('"')) return false;
    while (pos_ < in_.size() && in_[pos_] != '"') {
      char c = in_[pos_++];
      if (c == '\\') {
        if (pos_ >= in_.size()) return false;
        c = in_[pos_++];
        if (c == 'n')
          c = '\n';
        else if (c == 't')
          c = '\t';
        else if (c != '"' && c != '\\' && c != '/')
          return false;  // \u and the rest are not used
      }
      out.push_back(c);
    }
    // The loop stops at a quote or at the end of the input, so this fails only for an unclosed
    // string.
    return Eat('"');
  }
  bool Value(Json& out) {
    Space();
    if (pos_ >= in_.size()) return false;
    if (in_[pos_] == '"') return String(out.text);
    if (Eat('[')) {
      if (Eat(']')) return true;
      do {
        out.items.emplace_back();
        // After a comma a value is required: in "[1,]" the scan for a literal stops at once on the
        // bracket, its text is empty and the read fails.
        if (!Value(out.items.back())) return false;
      } while (Eat(','));
      return Eat(']');
    }
    if (Eat('{')) {
      if (Eat('}')) return true;
      do {
        std::string key;
        if (!String(key) || !Eat(':') || !Value(out.members[key])) return false;
      } while (Eat(','));
      return Eat('}');
    }
    // What is left is taken as a number or literal up to the next delimiter, without checking its
    // spelling; an empty run is refused.
    const std::size_t start = pos_;
    while (pos_ < in_.size() &&
           std::string_view(",]} \t\r\n").find(in_[pos_]) == std::string_view::npos) {
      ++pos_;
    }
    out.text = std::string(in_.substr(start, pos_ - start));
    return !out.text.empty();
  }

  std::string_view in_;
  std::size_t pos_ = 0;
};

TEST(BlsWycheproofTest, BasicSchemeVerify) {
  const std::filesystem::path path = std::filesystem::path(PELLAR_SHARED_DIR) /
                                     "testdata/wycheproof/bls_sig_g2_basic_verify_test.json";
  if (!std::filesystem::exists(path)) {
    GTEST_SKIP() << "Wycheproof vectors not found at " << path.string()
                 << " (the shared folder is absent)";
  }
  std::ifstream file(path, std::ios::binary);
  std::stringstream buffer;
  buffer << file.rdbuf();
  const std::string text = buffer.str();
  Json suite;
  ASSERT_TRUE(JsonReader(text).Read(suite)) << "cannot parse " << path.string();
  ASSERT_EQ(suite["schema"].text, "bls_sig_verify_schema.json");

  std::size_t run = 0;
  for (const Json& group : suite["testGroups"].items) {
    ASSERT_EQ(group["type"].text, "BlsSigVerify");
    ASSERT_EQ(group["ciphersuite"].text, dstSignature);
    ASSERT_EQ(group["publicKey"]["group"].text, "G1");
    const auto pkBytes = hex::Decode(group["publicKey"]["pk"].text);
    ASSERT_TRUE(pkBytes.has_value());
    const auto pk = PublicKeyFromCompressedBytes(*pkBytes);
    // A refused key does not end the group: its tests still run below, and each must then be
    // marked invalid.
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
      const auto sigBytes = hex::Decode(test["sig"].text);
      ASSERT_TRUE(msg.has_value() && sigBytes.has_value()) << id;

      const auto sig = SignatureFromBytes(*sigBytes);
      // The order matters: pk and sig are dereferenced only when they hold a value. A key or
      // signature that does not parse counts as not verified, which must match a result of
      // invalid.
      const bool verified = pk.has_value() && sig.has_value() && Verify(*pk, *sig, *msg);
      EXPECT_EQ(verified, result == "valid") << id;
      if (sig.has_value()) {
        // A signature that parses must encode to the same bytes, even when the vector is invalid
        // for another reason, so a lenient parse of a second encoding would show here.
        EXPECT_EQ(SignatureToBytes(*sig), *sigBytes) << id;
      }
    }
  }
  // The count is compared as text because the reader keeps numbers as written; a group or test
  // lost in reading shows here.
  EXPECT_EQ(std::to_string(run), suite["numberOfTests"].text);
}

}  // namespace
}  // namespace qor::bls
