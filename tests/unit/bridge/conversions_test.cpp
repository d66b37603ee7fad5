/*
 * Pins the two integer parsers down with tables of input text and expected int. LenientToInt takes
 * a (thousands, decimal) separator pair and turns any text into a number, giving 0 when there are
 * no digits. StrictToInt accepts only decimal or "$" hex that fits in 32 bits, and otherwise
 * throws ConversionError with a fixed message.
 */
#include <gtest/gtest.h>

#include <climits>

#include "bridge/arguments.h"

namespace lf::bridge {
namespace {

struct LenientCase {
  std::string text;
  int expected;
};

// EXPECT_EQ rather than ASSERT_EQ, so one bad row does not hide the others. The text is quoted in
// the message so that empty or space-padded inputs stay visible.
void ExpectLenient(const NumberSeparators& separators, std::initializer_list<LenientCase> cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(LenientToInt(c.text, separators), c.expected) << "'" << c.text << "'";
  }
}

TEST(LenientToInt, CommaThousandsFullStopDecimal) {
  // Letters and spaces are skipped ("12abc" is 12, " 4 2 " is 42). A minus before, after or
  // doubled still negates ("3-" and "--3" are -3). The fraction is dropped ("2.9" is 2), and too
  // many digits clamp to INT_MAX or INT_MIN. "$FF" gives 0 here, because hex is read only by
  // StrictToInt.
  ExpectLenient({",", "."}, {
                                {"12abc", 12},
                                {"x-5", -5},
                                {"2.9", 2},
                                {"-2.9", -2},
                                {"1.2.3", 123},
                                {"1,234", 1},
                                {"abc", 0},
                                {"", 0},
                                {".", 0},
                                {".7", 0},
                                {"7.", 7},
                                {"--3", -3},
                                {"3-", -3},
                                {" 4 2 ", 42},
                                {"$FF", 0},
                                {"99999999999", INT_MAX},
                                {"-99999999999", INT_MIN},
                                {"2147483647", INT_MAX},
                                {"-2147483648", INT_MIN},
                                {"00012", 12},
                            });
}

TEST(LenientToInt, FollowsOtherLocales) {
  // German: full stop groups, comma is the decimal separator.
  ExpectLenient({".", ","}, {{"2,9", 2}, {"1.234", 1}, {"1.234,5", 12345}, {"12abc", 12}});
  // No grouping at all (the C locale): a comma is just dropped.
  ExpectLenient({"", "."}, {{"1,234", 1234}, {"2.9", 2}});
  // A narrow no-break space (three bytes in UTF-8) groups thousands.
  ExpectLenient({"\xE2\x80\xAF", ","}, {{"1\xE2\x80\xAF"
                                         "234",
                                         1},
                                        {"7,5", 7}});
}

TEST(LenientToInt, UserSeparatorsComeFromTheLocale) {
  // No particular characters are expected, only a non-empty decimal separator that differs from
  // the grouping one.
  NumberSeparators separators = UserNumberSeparators();
  EXPECT_FALSE(separators.decimal.empty());
  EXPECT_NE(separators.decimal, separators.thousands);
}

TEST(StrictToInt, AcceptsDecimalAndDollarHex) {
  // "$FFFFFFFF" wraps to -1 as a 32-bit pattern, while "$100000000" is rejected below. Leading
  // spaces and a sign are allowed, and "007" is read as decimal 7.
  const std::pair<std::string, int> cases[] = {
      {"0", 0},
      {"42", 42},
      {"-42", -42},
      {"+7", 7},
      {"$FF", 255},
      {"$ff", 255},
      {"-$10", -16},
      {"$7FFFFFFF", INT_MAX},
      {"$FFFFFFFF", -1},
      {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},
      {"  12", 12},
      {"007", 7},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(StrictToInt(text), expected) << "'" << text << "'";
}

TEST(StrictToInt, RejectsEverythingElseWithTheToolkitMessage) {
  // Trailing spaces, a leading tab, "0x" hex, fractions, grouping commas, a sign parted from its
  // digits and values one past either int limit must all throw.
  for (std::string text : {"", " ", "12 ", "12abc", "abc", "$", "-", "+", "$G1", "1.5", "0x10", "2147483648",
                           "-2147483649", "$100000000", "- 1", "1,000", "\t3"}) {
    try {
      StrictToInt(text);
      // Reached only when StrictToInt returns instead of throwing.
      ADD_FAILURE() << "'" << text << "' was accepted";
    } catch (const ConversionError& e) {
      EXPECT_EQ(std::string(e.what()), "'" + text + "' is not a valid integer value");
    }
  }
}

}  // namespace
}  // namespace lf::bridge
