// SPDX-License-Identifier: MIT
// Code page 437: the glyph chart as UTF-8 and typed UTF-8 back to CP437.
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace ct {
namespace {

TEST(Cp437, GlyphsOfTheChart) {
  struct Case {
    std::uint8_t ch;
    const char* utf8;
  } cases[] = {
      {0x01, "\u263A"}, {0x02, "\u263B"}, {0x03, "\u2665"}, {0x07, "\u2022"}, {0x0D, "\u266A"},
      {0x10, "\u25BA"}, {0x18, "\u2191"}, {0x1A, "\u2192"}, {0x1B, "\u2190"}, {0x1F, "\u25BC"},
      {0x7F, "\u2302"}, {'A', "A"},       {' ', " "},       {0x80, "\u00C7"}, {0x9B, "\u00A2"},
      {0xB0, "\u2591"}, {0xB3, "\u2502"}, {0xBA, "\u2551"}, {0xBB, "\u2557"}, {0xC4, "\u2500"},
      {0xC9, "\u2554"}, {0xCD, "\u2550"}, {0xDA, "\u250C"}, {0xDB, "\u2588"}, {0xDF, "\u2580"},
      {0xE1, "\u00DF"}, {0xE3, "\u03C0"}, {0xF9, "\u2219"}, {0xFE, "\u25A0"}, {0xFF, "\u00A0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp437ToUtf8(std::string(1, static_cast<char>(c.ch))), c.utf8) << int{c.ch};
  }
  EXPECT_EQ(Cp437ToUtf8(std::string(1, '\0')), " ");  // NUL shows blank
}

TEST(Cp437, EveryByteHasItsOwnGlyphAndComesBack) {
  std::string all;
  for (int b = 1; b < 256; ++b) {
    const char32_t cp = Cp437ToUnicode(static_cast<std::uint8_t>(b));
    EXPECT_EQ(UnicodeToCp437(cp), b) << b;
    if (b >= 0x80) all += static_cast<char>(b);
  }
  // Typed on a UTF-8 terminal, the upper half comes back byte for byte.
  Utf8ToCp437 decoder;
  EXPECT_EQ(decoder.Feed(Cp437ToUtf8(all)), all);
  EXPECT_EQ(UnicodeToCp437(U'\u20AC'), -1);  // the euro sign is not in the chart
}

TEST(Cp437, TypedUtf8Decoder) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"Bet 100\r", "Bet 100\r"},
      {"\x1b[A", "\x1b[A"},        // controls and sequences pass unchanged
      {"caf\xC3\xA9", "caf\x82"},  // é
      {"\xE2\x95\x94\xE2\x95\x90", "\xC9\xCD"},
      {"a\xE2\x82\xAC"
       "b",
       "ab"},  // € has no CP437 form
      {"a\xF0\x9F\x8E\xB0"
       "b",
       "ab"},  // nor has a slot-machine emoji
      {"a\xE2\x98\xBA"
       "b",
       "ab"},  // a pasted smiley must not type Ctrl-A
      {"a\xE2\x8C\x82"
       "b",
       "ab"},  // nor the house a Delete
      {"a\x80"
       "b",
       "ab"},  // stray continuation byte
      {"a\xC3"
       "b",
       "ab"},  // cut-short character
      {"a\xC0\x80"
       "b",
       "ab"},  // overlong NUL
      {"a\xED\xA0\x80"
       "b",
       "ab"},  // surrogate
      {"a\xFF\xFE"
       "b",
       "ab"},
  };
  for (const Case& c : cases) {
    Utf8ToCp437 d;
    EXPECT_EQ(d.Feed(c.in), c.out) << c.in;
    EXPECT_FALSE(d.Pending()) << c.in;
  }
}

TEST(Cp437, CharacterSplitAcrossReadsIsHeld) {
  Utf8ToCp437 d;
  EXPECT_EQ(d.Feed("x\xE2"), "x");
  EXPECT_TRUE(d.Pending());
  EXPECT_EQ(d.Feed("\x96"), "");
  EXPECT_EQ(d.Feed("\x88y"), "\xDBy");  // the full block
  EXPECT_FALSE(d.Pending());
}

}  // namespace
}  // namespace ct
