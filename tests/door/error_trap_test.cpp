// SPDX-License-Identifier: MIT
// The fatal-error trap: its texts, the banner on the local screen, the log, the end of the run.
#include "bbs/error_trap.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "bbs/big_font.h"
#include "bbs/door_session.h"
#include "door/remote_caller.h"
#include "support/planted_link.h"
#include "support/visit.h"

namespace ct::test {
namespace {

TEST(ErrorText, KnownCodesHaveTheirTextsAndOthersAreUndefined) {
  // The undefined codes are a gap inside the table (8), zero, a negative number and 77, just past
  // the highest code listed here.
  const struct {
    int code;
    const char* text;
  } cases[] = {
      {1, "NEXT without FOR"},        {6, "Overflow"},          {30, "WEND without WHILE"},
      {53, "File not found"},         {61, "Disk Full"},        {62, "Input Past End"},
      {75, "Path/File access error"}, {76, "Path not found"},   {8, "Undefined error"},
      {0, "Undefined error"},         {-53, "Undefined error"}, {77, "Undefined error"},
  };
  for (const auto& c : cases) EXPECT_STREQ(ErrorText(c.code), c.text) << c.code;
}

// Every set bit of the banner's glyphs is a fill cell in the attribute, every clear
// bit a cell the drawing left alone.
void ExpectBanner(const Visit& v, const std::string& text, int row, int col, unsigned char ink,
                  int attr, unsigned char untouched) {
  // Each glyph is eight cells wide, so character i starts at col + 8 * i: the second letter of a
  // banner at column 20 starts at 28. In a glyph row the highest bit is the leftmost cell. For
  // clear bits the character is compared but not the attribute. A failed ASSERT leaves this
  // helper, not the calling test.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const BigGlyph& glyph = BigFontGlyph(static_cast<unsigned char>(text[i]));
    for (int r = 0; r < 8; ++r) {
      for (int c = 0; c < 8; ++c) {
        const Cell cell = v.LocalCell(row + r, col + static_cast<int>(i) * 8 + c);
        if (glyph[static_cast<std::size_t>(r)] & (0x80 >> c)) {
          ASSERT_EQ(cell.ch, ink) << text[i] << " row " << r << " col " << c;
          ASSERT_EQ(cell.attr, attr);
        } else {
          ASSERT_EQ(cell.ch, untouched) << text[i] << " row " << r << " col " << c;
        }
      }
    }
  }
}

TEST(ErrorTrap, ShowsTheBannerAndTheFaultTextAndEndsWithStatusOne) {
  Visit v;
  StartCallerRun(v);
  v.fake.keyboardImpl.keys.push_back("x");  // the sysop does not wait the two seconds

  EXPECT_EQ(v.RunCode([] { ErrorTrap(53, 0); }), 1);

  EXPECT_GE(v.localScreen().BellCount(), 1);
  // Attribute 207 is 128 + 64 + 15: blink, red background (4 * 16) and bright white ink. The
  // glyphs fill rows 8 to 15, so rows 7 and 16 just outside must be empty.
  ExpectBanner(v, "ERROR!", 8, 20, '#', 207, ' ');
  EXPECT_EQ(v.LocalLine(7), "");
  EXPECT_EQ(v.LocalLine(16), "");
  EXPECT_EQ(v.LocalLine(20), std::string(19, ' ') + "File not found  Aborting.......");
  const Cell text = v.LocalCell(20, 20);
  EXPECT_EQ(text.fg(), 12);
  EXPECT_TRUE(text.blink());
  EXPECT_EQ(text.bg(), 0);
  // The fault text starts at column 20, "File not found" is 14 characters and two blanks follow,
  // which puts the A at column 36.
  const Cell aborting = v.LocalCell(20, 20 + 14 + 2);
  EXPECT_EQ(aborting.ch, 'A');
  EXPECT_EQ(aborting.fg(), 15);
  EXPECT_FALSE(aborting.blink());
  // Nothing goes to the caller: no goodbye, no drop file written back.
  EXPECT_EQ(v.fake.lineImpl.received, "");
}

TEST(ErrorTrap, CodeOutsideTheTableShowsUndefinedError) {
  Visit v;
  StartCallerRun(v);
  EXPECT_EQ(v.RunCode([] { ErrorTrap(8, 0); }), 1);
  EXPECT_EQ(v.LocalLine(20), std::string(19, ' ') + "Undefined error  Aborting.......");
  EXPECT_EQ(v.ReadFile("JAMBWERK.ERR").substr(0, 26), "Jambwerk: ERROR #  8  in L");
}

// The places that switch to local mode are seven particular numbers, not every multiple of ten: 0
// and 120 leave it alone, as do the values in between such as 45 and 73.
TEST(ErrorTrap, DropFileChecksOfTheLineReadersSwitchToLocalMode) {
  const struct {
    int place;
    bool local;
  } cases[] = {{10, true}, {20, true}, {30, true},  {40, true},  {50, true},  {60, true},
               {70, true}, {0, false}, {45, false}, {73, false}, {75, false}, {120, false}};
  for (const auto& c : cases) {
    Visit v;
    StartCallerRun(v);
    // The display starts off, so that a change to -1 shows the switch to local mode and a value
    // still at 0 shows that nothing touched it.
    session.bbs.displayOn = 0;
    v.fake.keyboardImpl.keys.push_back("x");
    EXPECT_EQ(v.RunCode([&] { ErrorTrap(53, c.place); }), 1);
    EXPECT_EQ(session.bbs.localMode, c.local ? 1 : 0) << c.place;
    EXPECT_EQ(session.bbs.displayOn, c.local ? -1 : 0) << c.place;
    // The sysop sees the fault either way.
    EXPECT_NE(v.LocalLine(20).find("File not found"), std::string::npos) << c.place;
  }
}

// Numbers are printed as BASIC prints them: a blank or a minus sign in front and a blank behind.
// Those blanks add to the ones in the fixed text, giving "#  53  in", while in "Line-5" the minus
// takes the place of the leading blank.
TEST(ErrorTrap, LogLineIsByteExactInTheBasicNumberForm) {
  const struct {
    int code, place;
    const char* line;
  } cases[] = {
      {53, 0, "Jambwerk: ERROR #  53  in Line 0  ON 03-17-1996 AT 10:00:00\r\n"},
      {8, 120, "Jambwerk: ERROR #  8  in Line 120  ON 03-17-1996 AT 10:00:00\r\n"},
      {61, -5, "Jambwerk: ERROR #  61  in Line-5  ON 03-17-1996 AT 10:00:00\r\n"},
  };
  for (const auto& c : cases) {
    Visit v;
    v.fake.clockImpl.Set({1996, 3, 17}, 10, 0, 0);
    v.fake.keyboardImpl.keys.push_back("x");
    EXPECT_EQ(v.RunCode([&] { ErrorTrap(c.code, c.place); }), 1);
    EXPECT_EQ(v.ReadFile("JAMBWERK.ERR"), c.line);
  }
}

// The line is in the log before the banner's wait: a board that kills the door during the
// wait (a hang-up, its own time limit) still finds it.
TEST(ErrorTrap, LogsTheLineAndThenWaitsTwoSecondsWithoutAKey) {
  Visit v;
  // One second before midnight, so the two-second wait runs into the next day. The wait must not
  // be measured by time of day, and the logged time must be the one from before the wait.
  v.fake.clockImpl.Set({1996, 3, 17}, 23, 59, 59);
  const std::string line = "Jambwerk: ERROR #  53  in Line 0  ON 03-17-1996 AT 23:59:59\r\n";
  // Differs from any log line, so the comparison below also fails if the scripted check did not
  // run during the wait.
  std::string duringTheWait = "(the wait was never reached)";
  v.Check([&] {
    duringTheWait = v.ReadFile("JAMBWERK.ERR");
    EXPECT_NE(v.LocalLine(20).find("File not found"), std::string::npos) << "shown first";
  });
  const std::int64_t before = v.fake.clockImpl.MonotonicMs();
  EXPECT_EQ(v.RunCode([] { ErrorTrap(53, 0); }), 1);
  const std::int64_t waited = v.fake.clockImpl.MonotonicMs() - before;
  EXPECT_GE(waited, 2000);
  EXPECT_LT(waited, 2100);
  EXPECT_EQ(duringTheWait, line);
  EXPECT_EQ(v.ReadFile("JAMBWERK.ERR"), line);
}

TEST(ErrorTrap, SysopKeyDuringTheWaitEndsItEarly) {
  Visit v;
  // The key arrives after a second of idling and is not queued from the start, so the elapsed time
  // has to fall between one second and well under the full two.
  v.Idle(1).Sysop("q");
  const std::int64_t before = v.fake.clockImpl.MonotonicMs();
  EXPECT_EQ(v.RunCode([] { ErrorTrap(53, 0); }), 1);
  const std::int64_t waited = v.fake.clockImpl.MonotonicMs() - before;
  EXPECT_GE(waited, 1000);
  EXPECT_LT(waited, 1500);
}

TEST(ErrorTrap, CallerBytesDoNotEndTheWait) {
  Visit v;
  StartCallerRun(v);
  // The bytes are there from the start; if caller input counted as a key, the wait would end at
  // once. Only the sysop's keyboard may shorten it.
  v.Caller("abc");
  const std::int64_t before = v.fake.clockImpl.MonotonicMs();
  EXPECT_EQ(v.RunCode([] { ErrorTrap(53, 0); }), 1);
  EXPECT_GE(v.fake.clockImpl.MonotonicMs() - before, 2000);
}

TEST(ErrorTrap, TwoFaultsInTwoRunsAppendTwoLinesOldestFirst) {
  Visit v;
  v.WriteFile("JAMBWERK.ERR", "an older line\r\n");
  v.fake.clockImpl.Set({1996, 3, 17}, 9, 15, 0);
  v.fake.keyboardImpl.keys.push_back("x");
  EXPECT_EQ(v.RunCode([] { ErrorTrap(53, 30); }), 1);

  // Stands for the start of a new run: the session is cleared, but the visit and its directory
  // stay, so the second fault finds the log left by the first.
  ResetSession();
  v.fake.clockImpl.Set({1996, 3, 18}, 14, 2, 3);
  v.fake.keyboardImpl.keys.push_back("x");
  EXPECT_EQ(v.RunCode([] { ErrorTrap(57, 0); }), 1);

  EXPECT_EQ(v.ReadFile("JAMBWERK.ERR"),
            "an older line\r\n"
            "Jambwerk: ERROR #  53  in Line 30  ON 03-17-1996 AT 09:15:00\r\n"
            "Jambwerk: ERROR #  57  in Line 0  ON 03-18-1996 AT 14:02:03\r\n");
}

// A game directory anyone may write in: a stranger's link named JAMBWERK.ERR does not point
// the log line at a file of the door's user, and the door's own link still works.
TEST(ErrorTrap, TheLogFollowsOnlyLinksItsOwnUserCouldHavePlanted) {
  const std::optional<OtherUser> nobody = NobodyWhenRoot();
  if (!nobody) GTEST_SKIP() << "needs root and the user nobody";
  // With a stranger's link the target must keep its exact bytes; with a link of the door's own
  // user the log line is appended to the target. The second case guards against a trap that simply
  // refuses links.
  for (const bool stranger : {true, false}) {
    Visit v;
    ::chmod(v.dir.c_str(), 0777);
    v.WriteFile("secret", "root only\n");
    ASSERT_TRUE(
        PlantLink(v.dir / "secret", v.dir / "JAMBWERK.ERR", stranger ? nobody : std::nullopt));
    v.fake.keyboardImpl.keys.push_back("x");
    EXPECT_EQ(v.RunCode([] { ErrorTrap(53, 0); }), 1);
    const std::string secret = v.ReadFile("secret");
    if (stranger) {
      EXPECT_EQ(secret, "root only\n");
    } else {
      // "root only" and its line end are 10 characters and the start of the log line is 27, hence
      // 37; the rest of the line holds the time.
      EXPECT_EQ(secret.substr(0, 37), "root only\nJambwerk: ERROR #  53  in L");
    }
  }
}

TEST(ErrorTrap, LogThatCannotBeWrittenStillEndsTheRunCleanly) {
  Visit v;
  // A directory with the log's name makes opening it for writing fail even for root, which a
  // read-only file would not. The banner and exit status 1 must come out regardless.
  std::filesystem::create_directory(v.dir / "JAMBWERK.ERR");
  v.fake.keyboardImpl.keys.push_back("x");
  EXPECT_EQ(v.RunCode([] { ErrorTrap(53, 0); }), 1);
  EXPECT_TRUE(std::filesystem::is_directory(v.dir / "JAMBWERK.ERR"));
  EXPECT_NE(v.LocalLine(20).find("File not found"), std::string::npos);
}

TEST(BigText, LeavesClearCellsAloneAndUsesTheFullBlockWithoutFill) {
  Visit v;
  // The whole screen is filled with a known character and attribute first, so a cell the drawing
  // wrongly touched can be told from one it left alone.
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) v.fake.consoleImpl.PutCell(row, col, 'z', 0x12);
  }
  // An empty fill selects character 219, the solid block of code page 437. Three glyphs from
  // column 5 cover columns 5 to 28 and rows 3 to 10, so row 11 and column 29 are the first cells
  // beyond.
  BigText("A1!", "", 3, 5, 0x4E);
  ExpectBanner(v, "A1!", 3, 5, 219, 0x4E, 'z');
  // Only the banner's 8 rows and 24 columns were drawn into.
  EXPECT_EQ(v.LocalRow(2), std::string(80, 'z'));
  EXPECT_EQ(v.LocalRow(11), std::string(80, 'z'));
  EXPECT_EQ(v.LocalCell(4, 29).ch, 'z');
  EXPECT_EQ(v.LocalCell(4, 29).attr, 0x12);
}

TEST(BigText, FillTakesItsFirstCharacterAndLowerCaseDrawsCapitals) {
  Visit v;
  BigText("ok", "*+", 1, 1, 0x0F);
  ExpectBanner(v, "OK", 1, 1, '*', 0x0F, ' ');
}

TEST(BigText, TextRunningOffTheScreenIsCut) {
  Visit v;
  // Columns 60 to 80 hold two whole glyphs and five columns of a third, and rows 20 to 25 the top
  // six of eight. What fits must be drawn as usual, and the rest must not wrap round or scroll the
  // screen.
  BigText("WWWW", "#", 20, 60, 0x0F);  // 32 columns from 60, 8 rows from 20
  for (int row = 20; row <= 25; ++row) {
    for (int col = 60; col <= 80; ++col) {
      const BigGlyph& w = BigFontGlyph('W');
      const bool set = (w[static_cast<std::size_t>(row - 20)] & (0x80 >> ((col - 60) % 8))) != 0;
      EXPECT_EQ(v.LocalCell(row, col).ch, set ? '#' : ' ') << row << "," << col;
    }
  }
}

TEST(ErrorBanner, DrawsErrorInBlinkingBrightWhiteOnRedAtRowEightColumnTwenty) {
  Visit v;
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) v.fake.consoleImpl.PutCell(row, col, 'z', 0x12);
  }
  ErrorBanner();
  ExpectBanner(v, "ERROR!", 8, 20, '#', 207, 'z');
  // Nothing outside rows 8-15 and columns 20-67 is drawn into.
  EXPECT_EQ(v.LocalRow(7), std::string(80, 'z'));
  EXPECT_EQ(v.LocalRow(16), std::string(80, 'z'));
  // Six glyphs of eight columns from column 20 end at 67. Index 67 of the row is therefore column
  // 68, and 13 untouched columns remain to the right.
  for (int row = 8; row <= 15; ++row) {
    EXPECT_EQ(v.LocalRow(row).substr(0, 19), std::string(19, 'z')) << row;
    EXPECT_EQ(v.LocalRow(row).substr(67), std::string(13, 'z')) << row;
  }
}

TEST(BigFont, LettersDigitsAndPunctuationHaveDistinctGlyphs) {
  const std::string drawn = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!.,:;?-+='\"()/#$*%&_<>";
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    const BigGlyph& glyph = BigFontGlyph(static_cast<unsigned char>(drawn[i]));
    EXPECT_NE(glyph, BigGlyph{}) << drawn[i] << " has no glyph";
    // Compares each glyph with the ones before it, so every pair is checked once. Lower-case
    // letters are left out because they are drawn as capitals.
    for (std::size_t j = 0; j < i; ++j) {
      EXPECT_NE(glyph, BigFontGlyph(static_cast<unsigned char>(drawn[j])))
          << drawn[i] << " looks like " << drawn[j];
    }
  }
  // Codes without a drawing, the ends of the byte range included, give an empty glyph, so looking
  // one up is harmless and it draws nothing.
  EXPECT_EQ(BigFontGlyph(' '), BigGlyph{});
  EXPECT_EQ(BigFontGlyph(200), BigGlyph{});
  EXPECT_EQ(BigFontGlyph(0), BigGlyph{});
}

}  // namespace
}  // namespace ct::test
