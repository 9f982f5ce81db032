#include "qor/crypto/cb58/base58.h"

#include <array>
#include <cstdint>
#include <vector>

#include "qor/text/quote.h"

namespace qor::cb58 {

constexpr errors::Sentinel ErrBase58ZeroLength{"zero length string"};
constexpr errors::Sentinel ErrBase58HighBit{"High-bit set on invalid digit"};
constexpr errors::Sentinel ErrBase58InvalidDigit{"Invalid base58 digit"};
constexpr errors::Sentinel ErrBase58Overflow{"Output number too big"};

namespace {

constexpr std::string_view kAlphabet = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

// Digit value of each ASCII character, -1 outside the alphabet.
constexpr std::array<std::int8_t, 128> kDigitOf = [] {
  std::array<std::int8_t, 128> table{};
  table.fill(-1);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  }
  return table;
}();

// Bytes needed for a number of `digits` base-58 digits: ceil(digits * log(58) / log(256)), with
// the ratio 0.7322476... rounded up to 0.732248 so that the bound stays safe.
std::size_t BytesForDigits(std::size_t digits) { return (digits * 732248 + 999999) / 1000000; }

// Base-58 digits needed for `bytes` bytes: log(256) / log(58) = 1.3657 < 1.38.
std::size_t DigitsForBytes(std::size_t bytes) { return bytes * 138 / 100 + 1; }

}  // namespace

std::string Base58Encode(ByteView bytes) {
  std::size_t zeros = 0;
  while (zeros < bytes.size() && bytes[zeros] == 0) ++zeros;

  // Base-58 digits, least significant first; `used` of them are significant so far.
  std::vector<std::uint8_t> digits(DigitsForBytes(bytes.size() - zeros));
  std::size_t used = 0;
  for (std::size_t i = zeros; i < bytes.size(); ++i) {
    std::uint32_t carry = bytes[i];
    std::size_t j = 0;
    for (; j < used || carry != 0; ++j) {
      carry += static_cast<std::uint32_t>(digits[j]) << 8;
      digits[j] = static_cast<std::uint8_t>(carry % 58);
      carry /= 58;
    }
    used = j;
  }

  std::string out(zeros + used, kAlphabet[0]);
  for (std::size_t j = 0; j < used; ++j) out[zeros + j] = kAlphabet[digits[used - 1 - j]];
  return out;
}

errors::Result<Bytes> Base58Decode(std::string_view str) {
  if (str.empty()) return std::unexpected(errors::Error(ErrBase58ZeroLength));

  std::size_t zeros = 0;
  while (zeros < str.size() && str[zeros] == kAlphabet[0]) ++zeros;
  const std::string_view number = str.substr(zeros);

  // The number in 32-bit limbs, most significant first. The top limb may use only `capacity`
  // minus the bytes of the others; `top_mask` marks the bits it must leave clear.
  const std::size_t capacity = BytesForDigits(number.size());
  std::vector<std::uint32_t> limbs((capacity + 3) / 4);
  const std::size_t top_bytes = capacity - 4 * (limbs.empty() ? 0 : limbs.size() - 1);
  const std::uint32_t top_mask = top_bytes >= 4 ? 0 : ~std::uint32_t{0} << (8 * top_bytes);

  for (const char ch : number) {
    const auto c = static_cast<unsigned char>(ch);
    if (c > 127) return std::unexpected(errors::Error(ErrBase58HighBit));
    if (kDigitOf[c] < 0) {
      return std::unexpected(errors::Errorf("%w (%s)", ErrBase58InvalidDigit, text::QuoteRune(ch)));
    }
    std::uint64_t carry = static_cast<std::uint64_t>(kDigitOf[c]);
    for (std::size_t j = limbs.size(); j-- > 0;) {
      const std::uint64_t t = std::uint64_t{limbs[j]} * 58 + carry;
      limbs[j] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) {
      return std::unexpected(errors::Errorf("%w (carry to the next int32)", ErrBase58Overflow));
    }
    if ((limbs[0] & top_mask) != 0) {
      return std::unexpected(errors::Errorf("%w (last int32 filled too far)", ErrBase58Overflow));
    }
  }

  // Leading "1"s as zero bytes, then the number's bytes without its leading zeros.
  Bytes out(zeros, 0);
  out.reserve(zeros + 4 * limbs.size());
  bool started = false;
  for (const std::uint32_t limb : limbs) {
    for (int shift = 24; shift >= 0; shift -= 8) {
      const auto b = static_cast<std::uint8_t>(limb >> shift);
      started = started || b != 0;
      if (started) out.push_back(b);
    }
  }
  return out;
}

}  // namespace qor::cb58
