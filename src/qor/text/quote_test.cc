/*
 * Checks exact output of both quoting functions, for kept text and for each escape width.
 */
#include "qor/text/quote.h"

#include <gtest/gtest.h>

namespace qor::text {
namespace {

TEST(QuoteTest, QuoteEscapesWhatIsNotPrintable) {
  EXPECT_EQ(Quote("QOR_STRICT_PQ_BRIDGE"), "\"QOR_STRICT_PQ_BRIDGE\"");
  EXPECT_EQ(Quote("caf\xc3\xa9 \xe2\x80\x94 \xe2\x88\x88"),
            "\"caf\xc3\xa9 \xe2\x80\x94 \xe2\x88\x88\"");
  // The last, U+E0001, exceeds 0xffff and so takes eight digits.
  EXPECT_EQ(Quote("\xc2\x85|\xc2\xa0|\xe2\x80\xa8|\xef\xbb\xbf|\xf3\xa0\x80\x81"),
            "\"\\u0085|\\u00a0|\\u2028|\\ufeff|\\U000e0001\"");
  // A failed decode consumes one byte, so ed a0 80 (0xd800) yields three escapes.
  EXPECT_EQ(Quote("\xc0\xaf\xed\xa0\x80"), "\"\\xc0\\xaf\\xed\\xa0\\x80\"");  // overlong, surrogate
}

TEST(QuoteTest, QuoteRuneQuotesOneCharacter) {
  EXPECT_EQ(QuoteRune('0'), "'0'");
  EXPECT_EQ(QuoteRune('\''), "'\\''");
  // Only the delimiter in use gets a backslash.
  EXPECT_EQ(QuoteRune('"'), "'\"'");
  EXPECT_EQ(QuoteRune('\t'), "'\\t'");
  EXPECT_EQ(QuoteRune('\x01'), "'\\x01'");
}

}  // namespace
}  // namespace qor::text
