// SPDX-License-Identifier: MIT
// Trimming and upper case: blanks only at the ends, letters a to z only, whatever the locale.
#include "base/ascii_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace ct {
namespace {

TEST(TrimBlanks, TakesOnlyBlanksAndOnlyAtTheEnds) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"", ""},
      {"    ", ""},
      {"  Jo Doe  ", "Jo Doe"},
      {"\tTab\t", "\tTab\t"},  // the record files pad with blanks alone
      {std::string("\0x \0", 4), std::string("\0x \0", 4)},
  };
  for (const Case& c : cases) EXPECT_EQ(TrimBlanks(c.text), c.expected) << '"' << c.text << '"';
}

TEST(UpperAscii, ChangesLettersAToZAndKeepsEveryOtherByte) {
  // A locale with case mappings beyond ASCII, where the machine has one, must change nothing.
  const char* before = std::setlocale(LC_CTYPE, nullptr);
  const std::string keep = before != nullptr ? before : "C";
  std::setlocale(LC_CTYPE, "C.UTF-8");
  EXPECT_EQ(UpperAscii("local ok 1-z"), "LOCAL OK 1-Z");
  EXPECT_EQ(UpperAscii("\xe4\xf6\xfc\x84{`}"), "\xe4\xf6\xfc\x84{`}");
  std::setlocale(LC_CTYPE, keep.c_str());
}

}  // namespace
}  // namespace ct
