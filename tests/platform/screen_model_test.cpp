// SPDX-License-Identifier: MIT
// The local screen model as the ANSI console driver: what a person sees after given bytes.
#include "platform/screen_model.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace ct {
namespace {

std::string Trimmed(const ScreenModel& s, int row) {
  std::string text = s.RowText(row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

TEST(ScreenModel, StartsBlankGreyOnBlackWithTheCursorHome) {
  ScreenModel s;
  EXPECT_EQ(s.RowText(1), std::string(80, ' '));
  EXPECT_EQ(s.At(25, 80).attr, 0x07);
  EXPECT_EQ(s.CursorRow(), 1);
  EXPECT_EQ(s.CursorCol(), 1);
  EXPECT_EQ(s.ScrollTop(), 1);
  EXPECT_EQ(s.ScrollBottom(), 25);
  EXPECT_TRUE(s.CursorVisible());
}

TEST(ScreenModel, CursorSequencesPlaceTheCursor) {
  struct Case {
    const char* bytes;
    int row, col;
  } cases[] = {
      {"\x1b[5;10H", 5, 10},
      {"\x1b[5;10f", 5, 10},
      {"\x1b[H", 1, 1},
      {"\x1b[7H", 7, 1},
      {"\x1b[;9H", 1, 9},
      {"\x1b[0;0H", 1, 1},
      {"\x1b[99;200H", 25, 80},
      {"\x1b[10;10H\x1b[3A", 7, 10},
      {"\x1b[10;10H\x1b[A", 9, 10},
      {"\x1b[10;10H\x1b[40A", 1, 10},
      {"\x1b[10;10H\x1b[4B", 14, 10},
      {"\x1b[10;10H\x1b[99B", 25, 10},
      {"\x1b[10;10H\x1b[5C", 10, 15},
      {"\x1b[10;10H\x1b[99C", 10, 80},
      {"\x1b[10;10H\x1b[0D", 10, 9},
      {"\x1b[10;10H\x1b[99D", 10, 1},
      // The position probe changes nothing on the screen itself.
      {"\x1b[3;4H\x1b[6n", 3, 4},
  };
  for (const Case& c : cases) {
    ScreenModel s;
    s.Feed(c.bytes);
    EXPECT_EQ(s.CursorRow(), c.row) << c.bytes + 1;
    EXPECT_EQ(s.CursorCol(), c.col) << c.bytes + 1;
  }
}

TEST(ScreenModel, SgrBuildsThePcAttribute) {
  struct Case {
    const char* sgr;
    std::uint8_t attr;
  } cases[] = {
      {"\x1b[0;33;44m", 0x16},  // brown on blue
      {"\x1b[1;33;44m", 0x1E},  // yellow on blue
      {"\x1b[1;37;40m", 0x0F},  // bright white
      {"\x1b[0;34m", 0x01},     // blue (ANSI 34) is PC colour 1
      {"\x1b[31m", 0x04},       // red (ANSI 31) is PC colour 4
      {"\x1b[36;41m", 0x43},    // cyan on red
      {"\x1b[5;1;31m", 0x8C},   // blinking light red
      {"\x1b[5;31m\x1b[1;5;31m", 0x8C},
      {"\x1b[1;35;42m\x1b[0m", 0x07},
      {"\x1b[1;35;42m\x1b[m", 0x07},
      {"\x1b[1;32m\x1b[7m", 0x28},          // reverse: the bright bit stays on the shown foreground
      {"\x1b[1;5;33;44m\x1b[0;36m", 0x03},  // 0 in the same sequence resets first
      {"\x1b[99;38;33m", 0x06},             // unknown numbers are skipped
  };
  for (const Case& c : cases) {
    ScreenModel s;
    s.Feed(c.sgr);
    s.Feed("X");
    EXPECT_EQ(s.At(1, 1).attr, c.attr) << c.sgr + 1;
    EXPECT_EQ(s.At(1, 1).ch, 'X');
  }
}

TEST(ScreenModel, WritesTextInTheCurrentColours) {
  ScreenModel s;
  s.Feed("\x1b[3;20f\x1b[1;33;44mJACKPOT\x1b[0m $5,000");
  EXPECT_EQ(s.Text(3, 20, 15), "JACKPOT $5,000 ");
  EXPECT_EQ(s.At(3, 20).fg(), 14);
  EXPECT_EQ(s.At(3, 20).bg(), 1);
  EXPECT_EQ(s.At(3, 27).fg(), 7);
  EXPECT_EQ(s.At(3, 27).bg(), 0);
  EXPECT_FALSE(s.At(3, 26).blink());
  EXPECT_EQ(s.CursorCol(), 34);
}

TEST(ScreenModel, ControlsMoveTheCursorAndOtherControlBytesAreGlyphs) {
  ScreenModel s;
  s.Feed("\x1b[2;5Habc\rX");
  EXPECT_EQ(Trimmed(s, 2), "X   abc");
  s.Feed("\n");
  EXPECT_EQ(s.CursorRow(), 3);
  EXPECT_EQ(s.CursorCol(), 2);  // LF keeps the column
  s.Feed("\x1b[4;3H\b\b\b\bY");
  EXPECT_EQ(s.At(4, 1).ch, 'Y');  // BS stops at column 1
  s.Feed("\x1b[5;1Ha\tb\tc");
  EXPECT_EQ(s.At(5, 9).ch, 'b');
  EXPECT_EQ(s.At(5, 17).ch, 'c');
  s.Feed("\x1b[6;75H\t");
  EXPECT_EQ(s.CursorCol(), 80);
  s.Feed("\a\a");
  EXPECT_EQ(s.BellCount(), 2);

  // Every other control byte shows as its PC glyph.
  ScreenModel g;
  g.Feed(std::string("\x01\x02\x03\x0c\x0e\x1a\x1f\x7f\x00", 9));
  const std::string shown = g.Text(1, 1, 9);
  EXPECT_EQ(shown, std::string("\x01\x02\x03\x0c\x0e\x1a\x1f\x7f\x00", 9));
  EXPECT_EQ(g.CursorCol(), 10);
}

TEST(ScreenModel, PrintingPastColumn80WrapsAndScrollsInsideTheRegion) {
  ScreenModel s;
  s.SetScrollRegion(1, 23);
  s.PutCell(24, 1, 'S', 0x70);  // status bar rows stay put
  s.PutCell(1, 1, 'T', 0x07);
  s.Feed("\x1b[23;1H");
  s.Feed(std::string(80, '='));
  // A full line leaves the cursor on it: nothing has scrolled yet.
  EXPECT_EQ(s.At(1, 1).ch, 'T');
  EXPECT_EQ(s.CursorRow(), 23);
  EXPECT_EQ(s.CursorCol(), 80);
  s.Feed("+");
  EXPECT_EQ(Trimmed(s, 22), std::string(80, '='));
  EXPECT_EQ(Trimmed(s, 23), "+");
  EXPECT_EQ(s.At(24, 1).ch, 'S');
  EXPECT_EQ(s.At(1, 1).ch, ' ');  // row 1 scrolled away
  EXPECT_EQ(s.CursorRow(), 23);
  EXPECT_EQ(s.CursorCol(), 2);

  // CR LF after a full line gives exactly one line, as on a terminal.
  ScreenModel t;
  t.Feed(std::string(80, 'a') + "\r\nb");
  EXPECT_EQ(t.At(2, 1).ch, 'b');
  EXPECT_EQ(t.At(3, 1).ch, ' ');
}

TEST(ScreenModel, LineFeedScrollsOnlyAtTheRegionsBottomRow) {
  ScreenModel s;
  s.SetScrollRegion(1, 23);
  for (int r = 1; r <= 25; ++r) s.PutCell(r, 1, static_cast<std::uint8_t>('A' + r - 1), 0x07);
  s.Feed("\x1b[1;35m");
  s.Feed("\x1b[23;5H\n");
  EXPECT_EQ(s.At(1, 1).ch, 'B');
  EXPECT_EQ(s.At(22, 1).ch, 'W');
  EXPECT_EQ(s.At(23, 1).ch, ' ');
  EXPECT_EQ(s.At(23, 1).attr, 0x0D);  // the new line is blank in the current colours
  EXPECT_EQ(s.At(24, 1).ch, 'X');
  EXPECT_EQ(s.At(25, 1).ch, 'Y');
  EXPECT_EQ(s.CursorRow(), 23);
  EXPECT_EQ(s.CursorCol(), 5);

  // Below the region the cursor moves down to row 25 and stays; nothing scrolls.
  s.Feed("\x1b[24;1H\n\n\n");
  EXPECT_EQ(s.CursorRow(), 25);
  EXPECT_EQ(s.At(22, 1).ch, 'W');

  // NewLine is CR LF; the default region is the whole screen.
  ScreenModel full;
  full.PutCell(25, 3, 'Z', 0x07);
  full.SetCursor(25, 10);
  full.NewLine();
  EXPECT_EQ(full.At(24, 3).ch, 'Z');
  EXPECT_EQ(full.CursorCol(), 1);
}

TEST(ScreenModel, ScrollRegionRejectsNonsense) {
  ScreenModel s;
  s.SetScrollRegion(1, 23);
  s.SetScrollRegion(20, 5);
  EXPECT_EQ(s.ScrollTop(), 1);
  EXPECT_EQ(s.ScrollBottom(), 23);
  s.SetScrollRegion(-4, 99);
  EXPECT_EQ(s.ScrollTop(), 1);
  EXPECT_EQ(s.ScrollBottom(), 25);
}

TEST(ScreenModel, EraseDisplayAndLineUseTheCurrentAttribute) {
  ScreenModel s;
  s.Feed("\x1b[10;1HHello world");
  s.Feed("\x1b[1;37;41m\x1b[2J");
  EXPECT_EQ(s.RowText(10), std::string(80, ' '));
  EXPECT_EQ(s.At(25, 80).attr, 0x4F);
  EXPECT_EQ(s.CursorRow(), 1);  // homed, as ANSI.SYS does
  EXPECT_EQ(s.CursorCol(), 1);

  ScreenModel k;
  k.Feed("\x1b[4;1HBet amount: 12345\x1b[4;13H\x1b[44m\x1b[K");
  EXPECT_EQ(Trimmed(k, 4), "Bet amount:");
  EXPECT_EQ(k.At(4, 12).bg(), 0);
  EXPECT_EQ(k.At(4, 13).bg(), 1);
  EXPECT_EQ(k.At(4, 80).bg(), 1);
  EXPECT_EQ(k.CursorCol(), 13);
  k.Feed("\x1b[5;1Habcdef\x1b[5;3H\x1b[0K");
  EXPECT_EQ(Trimmed(k, 5), "ab");
}

TEST(ScreenModel, SaveAndRestoreCursor) {
  ScreenModel s;
  s.Feed("\x1b[12;34H\x1b[s\x1b[1;1Hstatus\x1b[uX");
  EXPECT_EQ(s.At(12, 34).ch, 'X');
  s.Feed(
      "\x1b[3;3H\x1b"
      "7\x1b[20;20H\x1b"
      "8Y");
  EXPECT_EQ(s.At(3, 3).ch, 'Y');
}

TEST(ScreenModel, MalformedAndUnknownSequencesAreDropped) {
  struct Case {
    const char* bytes;
    const char* row1;
  } cases[] = {
      {"a\x1b[?25lb", "ab"},  // private mode
      {"a\x1b[2 qb", "ab"},   // intermediate byte
      {"a\x1b[1:2mb", "ab"},  // colon sub-parameters
      {"a\x1b[5?mb", "ab"},   // marker after parameters
      {"a\x1b[12;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1zb", "ab"},
      {"a\x1b"
       "Zb",
       "ab"},                         // unknown ESC sequence
      {"a\x1b\x1b[1mb", "ab"},        // ESC restarts a sequence
      {"a\x1b[12\r\x1b[2Cb", "a b"},  // a control byte breaks the sequence and acts
  };
  for (const Case& c : cases) {
    ScreenModel s;
    s.Feed(c.bytes);
    EXPECT_EQ(Trimmed(s, 1), c.row1) << c.bytes;
  }
}

TEST(ScreenModel, HugeParametersAreBounded) {
  ScreenModel s;
  s.Feed("\x1b[999999999999999999999999999999;999999999999999999999999999999H");
  EXPECT_EQ(s.CursorRow(), 25);
  EXPECT_EQ(s.CursorCol(), 80);
  s.Feed("\x1b[999999999999999999999999999999A");
  EXPECT_EQ(s.CursorRow(), 1);
  s.Feed("\x1b[" + std::string(100000, ';') + "H");
  EXPECT_EQ(s.CursorRow(), 1);
}

TEST(ScreenModel, FloodsOfRandomBytesNeverBreakTheModel) {
  std::mt19937 rng(437);
  ScreenModel s;
  s.SetScrollRegion(1, 23);
  std::string bytes;
  const char alphabet[] = "\x1b[;0123456789HfABCDJKmsu?\r\n\b\t\a x";
  for (int i = 0; i < 200000; ++i) {
    bytes +=
        (i % 3 == 0) ? static_cast<char>(rng() & 0xFF) : alphabet[rng() % (sizeof alphabet - 1)];
  }
  s.Feed(bytes);
  EXPECT_GE(s.CursorRow(), 1);
  EXPECT_LE(s.CursorRow(), 25);
  EXPECT_GE(s.CursorCol(), 1);
  EXPECT_LE(s.CursorCol(), 80);
  // Still a working driver afterwards.
  s.Feed("\x1b[0m\x1b[2J\x1b[5;5Hok");
  EXPECT_EQ(s.Text(5, 5, 2), "ok");
}

TEST(ScreenModel, DirectOperations) {
  ScreenModel s;
  s.SetColour(14, 1);
  EXPECT_EQ(s.Attr(), 0x1E);
  s.SetColour(28, 4);  // 16-31: the blinking forms
  EXPECT_EQ(s.Attr(), 0xCC);
  s.SetAttr(0x70);
  s.Clear();
  EXPECT_EQ(s.At(13, 40).attr, 0x70);
  s.SetCursor(30, -2);
  EXPECT_EQ(s.CursorRow(), 25);
  EXPECT_EQ(s.CursorCol(), 1);
  s.SetCursor(2, 78);
  s.Print("abcd");
  EXPECT_EQ(s.Text(2, 78, 3), "abc");
  EXPECT_EQ(s.At(3, 1).ch, 'd');
  s.Print(std::string("\x1b\x02", 2));  // no escape sequences in direct printing
  EXPECT_EQ(s.Text(3, 2, 2), "\x1b\x02");

  s.PutCell(25, 80, 0xDB, 0x8E);
  EXPECT_EQ(s.At(25, 80).ch, 0xDB);
  EXPECT_TRUE(s.At(25, 80).blink());
  EXPECT_EQ(s.At(25, 80).fg(), 14);
  s.PutCell(26, 1, 'x', 0x07);  // off the screen: ignored
  EXPECT_EQ(s.At(26, 1).ch, ' ');
  EXPECT_EQ(s.RowText(0), "");

  const auto before = s.Generation();
  s.ShowCursor(false);
  EXPECT_FALSE(s.CursorVisible());
  EXPECT_GT(s.Generation(), before);
  s.Bell();
  EXPECT_EQ(s.BellCount(), 1);
}

}  // namespace
}  // namespace ct
