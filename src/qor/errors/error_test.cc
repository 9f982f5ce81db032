/*
 * Builds errors from sentinels, Errorf and Error::Plain, then reads them back through Text() and
 * Is(). The two answers are tested apart: equal text must not count as a match, and a match must
 * survive added text. The sentinels at namespace scope are shared by the tests and outlive the
 * errors that point to them.
 */
#include "qor/errors/error.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

namespace qor::errors {
namespace {

constexpr Sentinel kErrA{"a: first"};
constexpr Sentinel kErrB{"b: second"};
// Same text as kErrA but another object, so matching by text instead of by address would give a
// false hit.
constexpr Sentinel kErrSameText{"a: first"};

// An error holds its sentinel by address: a temporary sentinel, as a bare error or as an argument
// of %w, would leave it dangling, and does not compile.
template <class S>
concept ErrorfTakes = requires(S&& s) {
  Errorf("%w", std::forward<S>(s));
};
static_assert(std::is_convertible_v<const Sentinel&, Error>);
static_assert(!std::is_constructible_v<Error, Sentinel>);
static_assert(!std::is_convertible_v<Sentinel, Error>);
static_assert(ErrorfTakes<const Sentinel&>);
static_assert(!ErrorfTakes<Sentinel>);
static_assert(!std::is_constructible_v<Arg, Sentinel>);

TEST(ErrorTest, SentinelsAreRecognisedByIdentityNotText) {
  const Error e = kErrA;
  EXPECT_EQ(e.Text(), "a: first");
  EXPECT_TRUE(e.Is(kErrA));
  EXPECT_FALSE(e.Is(kErrSameText));
  EXPECT_FALSE(e.Is(kErrB));
}

TEST(ErrorTest, WrappedErrorsAnswerForTheirSentinelsAtAnyDepth) {
  const Error inner = Errorf("%w: got %d want %d", kErrA, 4, 3u);
  EXPECT_EQ(inner.Text(), "a: first: got 4 want 3");
  EXPECT_TRUE(inner.Is(kErrA));
  EXPECT_FALSE(inner.Is(kErrB));

  const Error outer = Errorf("wrapper: %w", inner);
  EXPECT_EQ(outer.Text(), "wrapper: a: first: got 4 want 3");
  EXPECT_TRUE(outer.Is(kErrA));

  const Error both = Errorf("%w: %w", kErrB, Error::Plain("reason"));
  EXPECT_EQ(both.Text(), "b: second: reason");
  EXPECT_TRUE(both.Is(kErrB));
  EXPECT_FALSE(both.Is(kErrA));

  const Error printed = Errorf("%v", inner);  // %v prints without wrapping
  EXPECT_EQ(printed.Text(), inner.Text());
  EXPECT_FALSE(printed.Is(kErrA));
  EXPECT_FALSE(Error::Plain("a: first").Is(kErrA));
}

TEST(ErrorTest, FormatVerbs) {
  struct Case {
    Error got;
    std::string_view want;
  };
  // The minimum is written as a subtraction because 9223372036854775808 does not fit a signed
  // 64-bit literal. The width in %02x is a minimum: 3 gives 03, while 0x1234 keeps its four
  // digits. %q escapes the stray byte 0xff but leaves e2 80 94, one well-formed UTF-8 character,
  // alone.
  const Case cases[] = {
      {Errorf("%d %d %d", std::int64_t{-9223372036854775807 - 1},
              std::uint64_t{18446744073709551615u}, 0),
       "-9223372036854775808 18446744073709551615 0"},
      {Errorf("v=0x%02x 0x%02x 0x%02x", std::uint8_t{3}, std::uint8_t{0xff}, 0x1234),
       "v=0x03 0xff 0x1234"},
      {Errorf("%s|%v|%%", "text", std::string("more")), "text|more|%"},
      {Errorf("%q", std::string("a\"b\\c\n\x01\x7f\xff\xe2\x80\x94")),
       "\"a\\\"b\\\\c\\n\\x01\\x7f\\xff\xe2\x80\x94\""},
      {Errorf("%d %s"), "%!d %!s"},
      {Errorf("%d", "text"), "%!d"},
      {Errorf("trailing %"), "trailing %!"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got.Text(), c.want);
}

TEST(ErrorTest, AMovedFromErrorIsUnchanged) {
  const Error wrapped = Errorf("wrapper: %w", kErrA);
  const Error sentinel = kErrB;
  // One pass for an error that wraps a sentinel, one for an error that is a sentinel.
  for (const Error& original : {wrapped, sentinel}) {
    Error source = original;
    const Error constructed = std::move(source);
    EXPECT_EQ(source.Text(), original.Text());
    EXPECT_EQ(source.Is(kErrA), original.Is(kErrA));
    EXPECT_EQ(source.Is(kErrB), original.Is(kErrB));
    EXPECT_EQ(constructed.Text(), original.Text());

    // Starts with other text, so an assignment that did nothing would fail below. Its source has
    // already been moved from once and must still supply the full value.
    Error assigned = Error::Plain("before");
    assigned = std::move(source);
    EXPECT_EQ(source.Text(), original.Text());
    EXPECT_EQ(source.Is(kErrA), original.Is(kErrA));
    EXPECT_EQ(assigned.Text(), original.Text());
    EXPECT_EQ(assigned.Is(kErrB), original.Is(kErrB));
  }
}

TEST(ErrorTest, ResultCarriesValueOrError) {
  const Result<int> ok = 7;
  const Result<int> bad = std::unexpected(Error(kErrB));
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(*ok, 7);
  ASSERT_FALSE(bad.has_value());
  EXPECT_TRUE(bad.error().Is(kErrB));
  EXPECT_TRUE(Ok().has_value());
}

}  // namespace
}  // namespace qor::errors
