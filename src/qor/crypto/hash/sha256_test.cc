#include <gtest/gtest.h>

#include <string>

#include "qor/crypto/hash/hash.h"
#include "qor/crypto/hash/sha256_internal.h"
#include "qor/hex/hex.h"
#include "testing/bytes.h"

namespace qor::hash {
namespace {

using qor::testing::FromText;

// The examples of FIPS 180-4: one block, two blocks, a 112-byte message whose padding takes a
// block of its own, and a million bytes.
TEST(Sha256Test, StandardExamples) {
  const struct {
    std::string message;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlm"
       "nopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hex::Encode(SHA256(FromText(c.message))), c.digest) << c.message.size();
  }
}

// Every length over three blocks, where the padding falls at each place of a block, against the
// build's own SHA-256 (OpenSSL's where there is OpenSSL).
TEST(Sha256Test, AgreesWithTheBuildsDigestAtEveryLength) {
  Bytes message;
  for (std::size_t n = 0; n <= 3 * 64 + 1; ++n) {
    EXPECT_EQ(SHA256(message), ComputeHash256Array(message)) << n;
    message.push_back(static_cast<std::uint8_t>(n * 131 + 7));
  }
}

}  // namespace
}  // namespace qor::hash
