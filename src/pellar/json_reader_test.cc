/*
 * Exercises the reader through its public functions: what it keeps from valid input, the exact
 * text and place of its errors, its two limits, and the UTF-8 helpers. Expected errors are
 * compared as whole strings, so a change to a message or to where the cursor stops fails here.
 */
#include "pellar/json_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace pellar {
namespace {

TEST(ReadJsonTest, KeepsNumbersAsWrittenAndMembersInOrder) {
  const auto doc = ReadJson(
      "[\n  {\"b\": 18446744073709551615, \"a\": -0.5e+3, \"b\": true, \"n\": null}, []\n]");
  // Ends the test on a failed parse, before the lines below dereference `doc`.
  ASSERT_TRUE(doc.has_value()) << doc.error().Text();
  ASSERT_EQ(doc->items.size(), 2u);
  const Json& row = doc->items[0];
  ASSERT_EQ(row.members.size(), 4u);
  EXPECT_EQ(row.members[0].key, "b");
  EXPECT_EQ(row["b"].text, "18446744073709551615");  // the first of a repeated name
  EXPECT_EQ(row["a"].text, "-0.5e+3");
  EXPECT_EQ(row["a"].kind, Json::Kind::kNumber);
  EXPECT_EQ(row.members[2].value.kind, Json::Kind::kBool);
  EXPECT_EQ(row["n"].kind, Json::Kind::kNull);
  EXPECT_EQ(row["absent"].kind, Json::Kind::kNull);
  EXPECT_EQ(row.members[1].at.line, 2u);
  EXPECT_EQ(row.members[1].at.column, 31u);
  // Offsets count from the start of the whole input: the first line takes 2 bytes and the value
  // stands 35 bytes into the second.
  EXPECT_EQ(row["a"].offset, 37u);
  EXPECT_EQ(row["a"].size, 7u);
}

TEST(ReadJsonTest, DecodesEscapesAndUtf8) {
  // The raw literal hands the backslashes to the reader untouched. The accented letter appears
  // twice, once as an escape and once as raw UTF-8, and both must give C3 A9.
  const auto doc = ReadJson(R"("a\"\\\/\b\f\n\r\t\u0041\u00e9\ud83d\ude00é")");
  ASSERT_TRUE(doc.has_value()) << doc.error().Text();
  EXPECT_EQ(doc->text, "a\"\\/\b\f\n\r\tA\xC3\xA9\xF0\x9F\x98\x80\xC3\xA9");
}

TEST(ReadJsonTest, RefusesWhatTheGrammarDoesNot) {
  // `error` holds the text after the "invalid JSON: " prefix, which the loop adds.
  struct Case {
    std::string in, error;
  };
  const Case cases[] = {
      {"", "line 1, column 1: expected a value, found end of input"},
      {"[1,]", "line 1, column 4: expected a value, found character ']'"},
      {"{\"a\":1,}",
       "line 1, column 8: expected a member name in double quotes, found character '}'"},
      {"[1 2]",
       "line 1, column 4: expected ',' or ']' after an array element, found character '2'"},
      {"{\"a\" 1}", "line 1, column 6: expected ':' after a member name, found character '1'"},
      {"{a:1}", "line 1, column 2: expected a member name in double quotes, found character 'a'"},
      {"[\n  1,\n  2",
       "line 3, column 4: expected ',' or ']' after an array element, found end of input"},
      {"01", "line 1, column 2: a number with a leading zero"},
      {"+1", "line 1, column 1: expected a value, found character '+'"},
      {"1.", "line 1, column 3: expected a digit after '.', found end of input"},
      {"1e", "line 1, column 3: expected a digit in the exponent, found end of input"},
      {"-", "line 1, column 2: expected a digit, found end of input"},
      {"NaN", "line 1, column 1: expected a value, found character 'N'"},
      {"tru", "line 1, column 1: expected a value, found character 't'"},
      {"\"abc", "line 1, column 5: a string without its closing quote"},
      {"\"a\tb\"", "line 1, column 3: a control character in a string; it must be escaped"},
      {"\"\\x\"", "line 1, column 3: unknown escape: \\ before character 'x'"},
      {"\"\\\xff\"", "line 1, column 3: unknown escape: \\ before character '\\xff'"},
      {"\"\\u12\"", "line 1, column 4: expected four hex digits after \\u"},
      {"\"\\ud800\"", "line 1, column 8: a high surrogate \\u escape alone"},
      {"\"\\udc00\"", "line 1, column 8: a low surrogate \\u escape without a high one"},
      {"\"\xC0\xAF\"", "line 1, column 2: a byte that is not UTF-8"},
      {"\"\xED\xA0\x80\"", "line 1, column 2: a byte that is not UTF-8"},
      {"\"\xF4\x90\x80\x80\"", "line 1, column 2: a byte that is not UTF-8"},
      {"\xEF\xBB\xBF[]", "line 1, column 1: a byte order mark"},
      {"[] []", "line 1, column 4: unexpected character '[' after the document"},
      {"// c\n[]", "line 1, column 1: expected a value, found character '/'"},
  };
  for (const Case& c : cases) {
    const auto doc = ReadJson(c.in);
    // An input that is wrongly accepted ends the whole test, since there is no error to read; the
    // mismatches below let the loop go on. The input is printed to tell which case failed.
    ASSERT_FALSE(doc.has_value()) << c.in;
    EXPECT_TRUE(doc.error().Is(ErrInvalidJson)) << c.in;
    EXPECT_EQ(doc.error().Text(), "invalid JSON: " + c.error) << c.in;
  }
}

TEST(Utf8Test, PrefixesEndBetweenCharacters) {
  const std::string text = "a\xc3\xa9\xe2\x82\xac";  // a, e acute (2 bytes), euro sign (3)
  // Sizes 2 and 5 fall inside a character and must back up to 1 and 3 bytes. Sizes 6 and 99 reach
  // or pass the end and return the whole text.
  const std::pair<std::size_t, std::string_view> cases[] = {
      {0, ""}, {1, "a"}, {2, "a"}, {3, "a\xc3\xa9"}, {5, "a\xc3\xa9"}, {6, text}, {99, text},
  };
  for (const auto& [n, want] : cases) EXPECT_EQ(Utf8Prefix(text, n), want) << n;
  EXPECT_TRUE(IsUtf8(text));
  // Cuts after C3, leaving a lead byte without its continuation.
  EXPECT_FALSE(IsUtf8(text.substr(0, 2)));
  EXPECT_FALSE(IsUtf8("\xED\xA0\x80"));  // a surrogate
  EXPECT_EQ(Utf8Length(text.substr(3)), 3u);
}

TEST(ReadJsonTest, RefusesInputBeyondItsLimits) {
  const JsonLimits limits{.max_depth = 3, .max_values = 5};
  // Both inputs sit exactly on a limit: three nested arrays, then one array plus four numbers,
  // which makes five values.
  EXPECT_TRUE(ReadJson("[[[1]]]", limits).has_value());
  EXPECT_TRUE(ReadJson("[1,2,3,4]", limits).has_value());

  // The fourth bracket has three arrays around it, so it is refused at column 4 before its content
  // is read.
  const auto deep = ReadJson("[[[[1]]]]", limits);
  ASSERT_FALSE(deep.has_value());
  EXPECT_TRUE(deep.error().Is(ErrJsonLimit));
  EXPECT_EQ(deep.error().Text(),
            "JSON beyond the reader's limits: line 1, column 4: nesting deeper than 3 levels");

  // The array itself is the first value, so the element 5 is the sixth and is refused at column
  // 10.
  const auto many = ReadJson("[1,2,3,4,5]", limits);
  ASSERT_FALSE(many.has_value());
  EXPECT_EQ(many.error().Text(),
            "JSON beyond the reader's limits: line 1, column 10: more than 5 values");

  // The default depth stops a million open brackets without recursing into them.
  const auto brackets = ReadJson(std::string(1'000'000, '['));
  ASSERT_FALSE(brackets.has_value());
  // Only 65 values have been counted at the 65th bracket, far below the default 131072, so the
  // depth limit is the one that answers.
  EXPECT_EQ(brackets.error().Text(),
            "JSON beyond the reader's limits: line 1, column 65: nesting deeper than 64 levels");
}

}  // namespace
}  // namespace pellar
