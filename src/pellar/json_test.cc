/*
 * Compares encoded rows with complete expected strings, so spacing, commas, key order and line
 * feeds are all fixed byte for byte. The cases cover the indented array, the compact line,
 * escaping and the empty forms.
 */
#include "pellar/json.h"

#include <gtest/gtest.h>

namespace pellar {
namespace {

TEST(EncodeRowsTest, IndentedFormWithSortedKeysAndOneFinalLineFeed) {
  // The keys are listed out of order to show that the map sorts them. The values cover the signed
  // and unsigned branches, including the largest unsigned 64-bit number.
  const std::vector<Row> rows = {
      Row{{"total", std::uint64_t{18446744073709551615u}},
          {"half_floor", std::uint64_t{0}},
          {"n", std::int64_t{-5}}},
      Row{{"name", std::string("a/b_c")}, {"accept", true}, {"ok", false}},
  };
  EXPECT_EQ(EncodeRows(rows),
            "[\n"
            "  {\n"
            "    \"half_floor\": 0,\n"
            "    \"n\": -5,\n"
            "    \"total\": 18446744073709551615\n"
            "  },\n"
            "  {\n"
            "    \"accept\": true,\n"
            "    \"name\": \"a/b_c\",\n"
            "    \"ok\": false\n"
            "  }\n"
            "]\n");
}

// 'Z' is 0x5A and sorts before the lower-case 'p', 0x70. The other two keys first differ at their
// eighth byte, where 'c' precedes 'i'.
TEST(EncodeRowsTest, KeysOrderByByteValue) {
  const std::vector<Row> rows = {Row{
      {"parent_id", std::string()}, {"parent_canonical_id", std::string()}, {"Z", std::string()}}};
  EXPECT_EQ(EncodeRows(rows),
            "[\n  {\n    \"Z\": \"\",\n    \"parent_canonical_id\": \"\",\n    \"parent_id\": "
            "\"\"\n  }\n]\n");
}

TEST(EncodeRowsTest, EscapesTexts) {
  const std::vector<Row> rows = {Row{{"t", std::string("<a&b>\"\\\n\t\x01")}}};
  EXPECT_EQ(EncodeRows(rows),
            "[\n  {\n    \"t\": \"\\u003ca\\u0026b\\u003e\\\"\\\\\\n\\t\\u0001\"\n  }\n]\n");
}

TEST(EncodeRowsTest, EmptyForms) {
  EXPECT_EQ(EncodeRows({}), "[]\n");
  EXPECT_EQ(EncodeRows({Row{}}), "[\n  {}\n]\n");
}

TEST(EncodeLineTest, OneLineWithSortedKeysAndNoWhitespace) {
  EXPECT_EQ(EncodeLine(Row{{"z", std::uint64_t{18446744073709551615u}},
                           {"a", std::string("x\ny")},
                           {"m", false},
                           {"n", std::int64_t{-1}}}),
            "{\"a\":\"x\\ny\",\"m\":false,\"n\":-1,\"z\":18446744073709551615}");
  // With no members, the closing brace directly follows the opening one.
  EXPECT_EQ(EncodeLine(Row{}), "{}");
}

}  // namespace
}  // namespace pellar
