/*
 * Holds the two text layers to fixed vectors and to round trips. Base58 is tried on its own first,
 * the known pairs in both directions and the refusals against all four sentinels; then cb58 on top
 * of it, where a Base58 failure must arrive wrapped. The random inputs come from fixed seeds, so a
 * failing case returns on the next run.
 */
#include "qor/crypto/cb58/cb58.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "qor/crypto/cb58/base58.h"
#include "qor/hex/hex.h"
#include "testing/bytes.h"

namespace qor::cb58 {
namespace {

using qor::testing::FromText;

TEST(Base58Test, KnownEncodings) {
  struct Case {
    std::string_view hex;
    std::string_view text;
  };
  // For example 0x61 is 97 = 1 * 58 + 39, and digits 1 and 39 are "2" and "g". The rows with
  // leading 00 bytes check that each gives one "1" of its own.
  const Case cases[] = {
      {"", ""},
      {"61", "2g"},
      {"626262", "a3gV"},
      {"636363", "aPEr"},
      {"73696d706c792061206c6f6e6720737472696e67", "2cFupjhnEsSn59qHXstmK2ffpLv2"},
      {"00eb15231dfceb60925886b67d065299925915aeb172c06647", "1NS17iag9jJgTHD1VXjvLCEnZuQ3rJDE9L"},
      {"516b6fcd0f", "ABnLTmg"},
      {"bf4f89001e670274dd", "3SEo3LWLoPntC"},
      {"572e4794", "3EFU7m"},
      {"ecac89cad93923c02321", "EJDM8drfXA6uyA"},
      {"10c8511e", "Rt5zm"},
      {"00000000000000000000", "1111111111"},
      {"0000287fb4cd", "11233QC4"},
  };
  for (const Case& c : cases) {
    const Bytes bytes = *hex::Decode(c.hex);
    EXPECT_EQ(Base58Encode(bytes), c.text) << c.hex;
    if (c.text.empty()) continue;  // the empty text is refused by the decoder
    const auto decoded = Base58Decode(c.text);
    ASSERT_TRUE(decoded.has_value()) << c.text;
    EXPECT_EQ(hex::Encode(*decoded), c.hex);
  }
}

TEST(Base58Test, DecoderRefusals) {
  struct Case {
    std::string text;
    const errors::Sentinel& sentinel;
    std::string_view reason;
  };
  // The text with a NUL needs its explicit length, or the string would end at the NUL. The last
  // row splits its literal because "\x800" would be read as one longer hex escape.
  const Case cases[] = {
      {"", ErrBase58ZeroLength, "zero length string"},
      {"0", ErrBase58InvalidDigit, "Invalid base58 digit ('0')"},
      {"11O", ErrBase58InvalidDigit, "Invalid base58 digit ('O')"},
      {"2gI", ErrBase58InvalidDigit, "Invalid base58 digit ('I')"},
      {"l", ErrBase58InvalidDigit, "Invalid base58 digit ('l')"},
      {"a b", ErrBase58InvalidDigit, "Invalid base58 digit (' ')"},
      {std::string("2\0g", 3), ErrBase58InvalidDigit, "Invalid base58 digit ('\\x00')"},
      {"'", ErrBase58InvalidDigit, "Invalid base58 digit ('\\'')"},
      {"\x7f", ErrBase58InvalidDigit, "Invalid base58 digit ('\\x7f')"},
      {"2g\x80", ErrBase58HighBit, "High-bit set on invalid digit"},
      {"\xc3\xa9", ErrBase58HighBit, "High-bit set on invalid digit"},  // U+00E9
      {"1\xff", ErrBase58HighBit, "High-bit set on invalid digit"},
      {"0\x80", ErrBase58InvalidDigit, "Invalid base58 digit ('0')"},  // the first offender decides
      {"\x80"
       "0",
       ErrBase58HighBit, "High-bit set on invalid digit"},
  };
  const errors::Sentinel* all[] = {&ErrBase58ZeroLength, &ErrBase58HighBit, &ErrBase58InvalidDigit,
                                   &ErrBase58Overflow};
  for (const Case& c : cases) {
    const auto got = Base58Decode(c.text);
    ASSERT_FALSE(got.has_value()) << c.text;
    EXPECT_EQ(got.error().Text(), c.reason);
    for (const errors::Sentinel* s : all) {
      // Exactly one of the four sentinels may match, so an error that wrapped a second one would
      // fail here too.
      EXPECT_EQ(got.error().Is(*s), s == &c.sentinel) << c.text << ": " << s->Text();
    }
  }
}

TEST(Base58Test, RoundTripsAnyBytes) {
  std::mt19937 rng(58);
  for (std::size_t n = 1; n <= 80; ++n) {
    for (std::size_t zeros = 0; zeros < 3; ++zeros) {
      Bytes b(n);
      for (auto& x : b) x = static_cast<std::uint8_t>(rng());
      // The bound matters for n = 1 with zeros = 2, where only b[0] exists.
      for (std::size_t i = 0; i < std::min<std::size_t>(zeros, n); ++i) b[i] = 0;
      const auto back = Base58Decode(Base58Encode(b));
      ASSERT_TRUE(back.has_value());
      EXPECT_EQ(*back, b);
    }
  }
  // The largest number of each length ("zzz...") decodes within the output size.
  for (std::size_t n = 1; n <= 200; ++n) {
    // "z" is digit 57, so n of them make 58^n - 1: 57 for one, which fits one byte, and 3363 for
    // two, which needs two.
    const auto decoded = Base58Decode(std::string(n, 'z'));
    ASSERT_TRUE(decoded.has_value()) << n;
    EXPECT_EQ(Base58Encode(*decoded), std::string(n, 'z'));
  }
}

TEST(Cb58Test, EncodeAndDecode) {
  EXPECT_EQ(*Encode(FromText("abc")), "4h3cAa8JbE");
  EXPECT_EQ(*Decode("4h3cAa8JbE"), FromText("abc"));
  // An empty payload still has a checksum, so its text is those four bytes alone.
  EXPECT_EQ(*Encode({}), "45PJLL");
  EXPECT_EQ(*Decode("45PJLL"), Bytes{});
  // The 20 zero bytes become 20 leading 1s, and the last six characters hold the checksum.
  EXPECT_EQ(*Encode(Bytes(20, 0)), "111111111111111111116DBWJs");
}

TEST(Cb58Test, DecodeErrors) {
  struct Case {
    std::string_view text;
    const errors::Sentinel& sentinel;
    std::string_view message;
  };
  // "111" decodes to three zero bytes, one short of a checksum. "1111" gives four, which is an
  // empty payload with a checksum of zeros, and that does not match. Changing the final "E" to "F"
  // adds one to the number, so "abc" stays whole and only the last checksum byte is off.
  const Case cases[] = {
      {"", ErrBase58Decoding, "base58 decoding error: zero length string"},
      {"4h3cAa8Jb0", ErrBase58Decoding, "base58 decoding error: Invalid base58 digit ('0')"},
      {"4h3c\xc3\xa9", ErrBase58Decoding, "base58 decoding error: High-bit set on invalid digit"},
      {"111", ErrMissingChecksum, "input string is smaller than the checksum size"},
      {"1", ErrMissingChecksum, "input string is smaller than the checksum size"},
      {"1111", ErrBadChecksum, "invalid input checksum"},
      {"4h3cAa8JbF", ErrBadChecksum, "invalid input checksum"},
  };
  for (const Case& c : cases) {
    const auto got = Decode(c.text);
    // Stops the test here, since error() may not be read from a result that holds a value.
    ASSERT_FALSE(got.has_value()) << c.text;
    EXPECT_TRUE(got.error().Is(c.sentinel)) << c.text;
    EXPECT_EQ(got.error().Text(), c.message);
  }
  // The decoder's refusal is wrapped too, so a caller can classify it through cb58.
  const auto got = Decode("0");
  EXPECT_TRUE(got.error().Is(ErrBase58InvalidDigit));
  EXPECT_FALSE(got.error().Is(ErrBadChecksum));
}

// Random texts, random bytes and every truncation of a valid text: each either decodes to a
// payload that encodes back to the same text or fails with one of the decoder's errors.
TEST(Cb58Test, MalformedInputNeverCrashes) {
  std::mt19937 rng(0xcb58);
  // The 58 digits and then the four look-alikes outside the alphabet, so these texts reach the
  // digit refusal as well as the checksum.
  const std::string alphabet = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz0OIl";
  auto check = [](const std::string& text) {
    const auto got = Decode(text);
    if (got.has_value()) {
      // A number has one Base58 form and leading 1s are kept as zero bytes, so an accepted text
      // must come back character for character.
      EXPECT_EQ(*Encode(*got), text);
    } else {
      const errors::Error& e = got.error();
      EXPECT_TRUE(e.Is(ErrBase58Decoding) || e.Is(ErrMissingChecksum) || e.Is(ErrBadChecksum))
          << e.Text();
    }
  };
  for (std::size_t n = 0; n <= 120; ++n) {
    std::string from_alphabet(n, ' ');
    std::string raw(n, ' ');
    for (std::size_t i = 0; i < n; ++i) {
      from_alphabet[i] = alphabet[rng() % alphabet.size()];
      // Takes the low eight bits, so NUL and bytes above 127 occur as well.
      raw[i] = static_cast<char>(rng());
    }
    check(from_alphabet);
    check(raw);
  }
  Bytes payload(64);
  for (auto& x : payload) x = static_cast<std::uint8_t>(rng());
  const std::string valid = *Encode(payload);
  // Runs from the empty text up to and including the whole one, which takes the accepting branch
  // of check.
  for (std::size_t n = 0; n <= valid.size(); ++n) check(valid.substr(0, n));
}

}  // namespace
}  // namespace qor::cb58
