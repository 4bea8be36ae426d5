// SPDX-License-Identifier: MIT
// Money values: rounding, the comma form, the stored text form and reading typed amounts.
#include "base/money.h"

#include <gtest/gtest.h>

#include "base/fault.h"

namespace ct {
namespace {

// Halves round toward positive infinity, not away from zero: 2.5 gives 3 but -2.5 gives -2. The
// power is the decimal place kept, so 1250 at power 2 becomes 1300 and 0.125 at power -2 becomes
// 0.13.
TEST(RoundMoney, HalvesGoUpAtEveryPower) {
  struct Case {
    double value;
    int power;
    double expected;
  };
  const Case cases[] = {
      {2.5, 0, 3},
      {-2.5, 0, -2},
      {12.49, 0, 12},
      {0.5, 0, 1},
      {-0.5, 0, 0},
      {1234.4999, 0, 1234},
      {12.5, 0, 13},
      {12.4, 0, 12},
      {1250, 2, 1300},
      {1249, 2, 1200},
      {0.125, -2, 0.13},
      {999999999999999, 0, 999999999999999},
      {999999999999998.5, 0, 999999999999999},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(RoundMoney(c.value, c.power), c.expected) << c.value << " at " << c.power;
  }
}

// Commas are counted from the units digit leftward and the sign is no digit, so -123456 gives
// "-123,456" and -123 gets no comma.
TEST(FormatMoney, CommasEveryThreeDigitsNeverAfterTheSign) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0, "0"},
      {123, "123"},
      {999, "999"},
      {1234, "1,234"},
      {5000, "5,000"},
      {100000, "100,000"},
      {1000000, "1,000,000"},
      {-123, "-123"},
      {-1234, "-1,234"},
      {-123456, "-123,456"},
      {1234.5, "1,234.5"},
      {9999999999, "9,999,999,999"},
      {999999999999999, "999,999,999,999,999"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatMoney(c.value), c.text) << c.value;
  // Fifteen digits and four commas make the 19 characters.
  EXPECT_EQ(FormatMoney(999999999999999).size(), 19u);
}

// A value that is not negative has a blank where the minus sign would stand.
TEST(NumberToText, LeadingBlankOrSignPlainDigits) {
  EXPECT_EQ(NumberToText(1000000), " 1000000");
  EXPECT_EQ(NumberToText(0), " 0");
  EXPECT_EQ(NumberToText(-5), "-5");
  EXPECT_EQ(NumberToText(1234.5), " 1234.5");
  EXPECT_EQ(NumberToText(999999999999999), " 999999999999999");
  // Beyond the game's range the text stays plain digits, without an exponent.
  EXPECT_EQ(NumberToText(1e20), " 100000000000000000000");
}

// Blanks drop out even between digits, so "1 2 3" reads as 123. Reading stops at the first
// character that cannot continue the number: "1,000" gives 1, "1E6" gives 1 and "3.2.1" gives 3.2.
// Text without a digit gives 0.
TEST(TextToNumber, BlanksIgnoredLongestLeadingNumberNoExponent) {
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {
      {"  1,000", 1},
      {"12abc", 12},
      {"abc", 0},
      {"-5", -5},
      {"", 0},
      {"1 2 3", 123},
      {"12.5", 12.5},
      {" 1000000", 1000000},
      {"1E6", 1},
      {"1e12", 1},
      {"+7", 7},
      {"- 4", -4},
      {".5", 0.5},
      {"5.", 5},
      {"-", 0},
      {".", 0},
      {"9999999999", 9999999999},
      {"3.2.1", 3.2},
      {" 999999999999999", 999999999999999},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(TextToNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(TextToNumber, StoredAmountsReadBackExactly) {
  for (double v : {0.0, 1.0, 100000.0, 999999999999999.0, -123456789012345.0}) {
    // Compared exactly, without the few units of rounding EXPECT_DOUBLE_EQ would let through.
    EXPECT_EQ(TextToNumber(NumberToText(v)), v);
  }
}

TEST(TextToNumber, ANumberBeyondTheDoublesRangeIsAnOverflowFault) {
  // Four hundred nines exceed the largest double, about 1.8e308.
  const std::string huge(400, '9');
  try {
    TextToNumber(huge);
    FAIL() << "no fault";
  } catch (const Fault& f) {
    EXPECT_EQ(f.code, fault::kOverflow);
  }
  // Too small is no fault: 1e-401 lies below the smallest double and reads as 0.
  EXPECT_EQ(TextToNumber("0." + std::string(400, '0') + "1"), 0);
}

}  // namespace
}  // namespace ct
