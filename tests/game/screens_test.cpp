// SPDX-License-Identifier: MIT
// The game's screens: every stated text, field cell and animated cell at its place and colour.
#include "game/screens.h"

#include <gtest/gtest.h>

#include "bbs/serial_port.h"
#include "door/art_canvas.h"
#include "door/output.h"
#include "game/game_fixture.h"

namespace ct {
namespace {

using test::GameVisit;
using test::Visit;

// CP437 characters of the pictures.
constexpr std::uint8_t kHLine = 0xC4, kVLine = 0xB3, kTopLeft = 0xDA, kTopRight = 0xBF,
                       kBottomLeft = 0xC0, kBottomRight = 0xD9, kLeftTee = 0xC3, kRightTee = 0xB4,
                       kFull = 0xDB, kLowerHalf = 0xDC, kUpperHalf = 0xDF, kRightHalf = 0xDE,
                       kLightShade = 0xB0, kMark = 0xFE, kTriangle = 0x10;

// Draws one screen at a time on the local display and compares it cell by cell: character,
// foreground, background and blinking. The two animation tests open the port as well and read the
// bytes sent to the caller, because the steps in between are gone from the finished screen.
class ScreensTest : public ::testing::Test {
 protected:
  ScreensTest() { test::LocalSession(visit); }

  // Clears first, so that a cell the picture does not write is known to be blank and nothing from
  // an earlier drawing can satisfy a check.
  void Draw(void (*draw)()) {
    visit.RunCode([&] {
      DoorClearScreen(0);
      draw();
    });
  }

  // text (CP437) at row, col, every cell in fg on bg, blinking or not.
  void ExpectText(int row, int col, const std::string& text, int fg, int bg, bool blink = false) {
    // Names the text and its place in each failure below, since the loop by itself reports only a
    // column.
    SCOPED_TRACE("\"" + text + "\" at " + std::to_string(row) + "," + std::to_string(col));
    // The length counts bytes, and one CP437 byte is one cell. Text with line characters therefore
    // has to go through Cp437() before it is passed in.
    EXPECT_EQ(visit.localScreen().Text(row, col, static_cast<int>(text.size())), text);
    for (int k = 0; k < static_cast<int>(text.size()); ++k) {
      const Cell c = visit.LocalCell(row, col + k);
      EXPECT_EQ(c.fg(), fg) << "column " << col + k;
      EXPECT_EQ(c.bg(), bg) << "column " << col + k;
      EXPECT_EQ(c.blink(), blink) << "column " << col + k;
    }
  }
  // Both columns are included: 13 to 68 makes a run of 56 characters.
  void ExpectCells(int row, int fromCol, int toCol, std::uint8_t ch, int fg, int bg) {
    ExpectText(row, fromCol,
               std::string(static_cast<std::size_t>(toCol - fromCol + 1), static_cast<char>(ch)),
               fg, bg);
  }
  void ExpectCell(int row, int col, std::uint8_t ch, int fg, int bg, bool blink = false) {
    ExpectText(row, col, std::string(1, static_cast<char>(ch)), fg, bg, blink);
  }
  // For areas with mixed contents, where only the background is the same throughout.
  void ExpectBackground(int row, int fromCol, int toCol, int bg) {
    for (int col = fromCol; col <= toCol; ++col)
      EXPECT_EQ(visit.LocalCell(row, col).bg(), bg) << row << "," << col;
  }

  GameVisit visit;
};

TEST_F(ScreensTest, Title) {
  Draw(DrawTitleScreen);
  ExpectCell(1, 12, kTopLeft, 9, 0);
  ExpectCells(1, 13, 68, kHLine, 9, 0);
  ExpectCell(1, 69, kTopRight, 9, 0);
  ExpectCell(15, 12, kBottomLeft, 9, 0);
  ExpectCell(15, 69, kBottomRight, 9, 0);
  for (int row = 2; row <= 14; ++row) {
    ExpectCell(row, 12, kLeftTee, 9, 0);
    ExpectCells(row, 13, 14, kHLine, 9, 0);
    ExpectCell(row, 69, kRightTee, 9, 0);
    // Only the character is checked in these three columns; their colour is left open.
    for (int col = 66; col <= 68; ++col) EXPECT_EQ(visit.LocalCell(row, col).ch, kHLine);
  }
  // The colour is taken from the row's first cell, so this demands one colour for the whole run
  // without stating which.
  ExpectCells(14, 15, 65, kHLine, visit.LocalCell(14, 15).fg(), 0);
  for (int row = 2; row <= 13; ++row) {
    if (row == 11) {
      ExpectBackground(row, 15, 59, 7);  // the four blocks at 60-63 are grey on black
      ExpectBackground(row, 64, 65, 7);
    } else {
      ExpectBackground(row, 15, 65, 7);
    }
  }
  // The panel has white top and left edges and black right and bottom ones, so it looks raised.
  // The reel box checked further down has them the other way round and looks sunken.
  ExpectCell(2, 15, kTopLeft, 15, 7);
  ExpectCell(3, 15, kVLine, 15, 7);
  ExpectCell(3, 65, kVLine, 0, 7);
  ExpectCell(13, 40, kHLine, 0, 7);
  // The big letters are red on grey.
  for (int row = 3; row <= 8; ++row) {
    for (int col = 17; col <= 63; ++col) {
      const Cell c = visit.LocalCell(row, col);
      // Blanks are skipped because their foreground cannot be seen; the grey behind the letters
      // was already checked with the panel rows.
      if (c.ch != ' ') {
        EXPECT_EQ(c.fg(), 4) << row << "," << col;
      }
    }
  }
  ExpectText(9, 31, "Jackpot", 14, 7, true);
  ExpectText(11, 25, "=7= =7= =7= =7= =7=", 15, 7);
  ExpectCell(10, 24, kTopLeft, 0, 7);
  ExpectCell(12, 44, kBottomRight, 15, 7);
  ExpectCell(11, 22, kMark, 14, 7, true);
  ExpectCell(11, 46, kMark, 14, 7, true);
  ExpectCells(11, 60, 63, kFull, 7, 0);
  ExpectText(12, 53, "Version 2.3", 5, 7);
  // The text of row 21 is not spelled out: the row must not be empty, and its cell at column 10
  // must be a visible character in colour 12.
  EXPECT_NE(visit.LocalLine(21), "");
  EXPECT_EQ(visit.LocalCell(21, 10).fg(), 12);
  EXPECT_NE(visit.LocalCell(21, 10).ch, ' ');
}

TEST_F(ScreensTest, MainMenu) {
  Draw(DrawMainMenuScreen);
  // The menu takes up rows 3 to 21, so the rows checked here must stay as the clear left them.
  EXPECT_EQ(visit.LocalLine(1), "");
  EXPECT_EQ(visit.LocalLine(22), "");
  ExpectCell(3, 14, kTopLeft, 9, 0);
  ExpectCells(3, 15, 65, kHLine, 9, 0);
  ExpectCell(3, 66, kTopRight, 9, 0);
  ExpectCell(4, 14, kLeftTee, 9, 0);
  ExpectCell(4, 66, kRightTee, 9, 0);
  ExpectCell(20, 14, kLeftTee, 9, 0);
  ExpectCell(21, 14, kBottomLeft, 9, 0);
  ExpectCell(21, 66, kBottomRight, 9, 0);
  for (int row = 5; row <= 19; ++row) {
    ExpectCell(row, 14, kLeftTee, 9, 0);
    ExpectCells(row, 15, 21, kHLine, 9, 0);
    ExpectCell(row, 66, kRightTee, 9, 0);
    // Columns 59 to 61 change to colour 1 beside rows 6 to 18 and keep the border's 9 on rows 5
    // and 19.
    const int inner = row >= 6 && row <= 18 ? 1 : 9;
    ExpectCells(row, 59, 61, kHLine, inner, 0);
    ExpectCells(row, 62, 65, kHLine, 9, 0);
    ExpectBackground(row, 22, 58, 7);
  }
  ExpectCells(5, 22, 58, kUpperHalf, 15, 7);
  ExpectText(7, 33, "M a i n  M e n u", 9, 7);
  // The key stands in brackets as the first letter of its label, as in "[P]lay Cherrytumbler", so
  // the label goes on at column 32 without it.
  const struct {
    int row;
    const char* key;
    const char* label;
  } entries[] = {{9, "P", "lay Cherrytumbler"},   {10, "I", "nstructions"},
                 {11, "H", "igh scores"},         {12, "L", "ist high rollers"},
                 {13, "B", "roke the bank list"}, {15, "Q", "uit back to the BBS"}};
  for (const auto& e : entries) {
    ExpectText(e.row, 29, "[", 4, 7);
    ExpectText(e.row, 30, e.key, 11, 7);
    ExpectText(e.row, 31, "]", 4, 7);
    ExpectText(e.row, 32, e.label, 14, 7);
  }
  // Row 14 is the gap between the listings and the quit entry.
  EXPECT_EQ(visit.localScreen().Text(14, 26, 30), std::string(30, ' '));
  ExpectText(17, 29, "Make your selection: ", 0, 7);
  ExpectText(17, 50, "[", 4, 7);
  ExpectText(17, 52, "]", 4, 7);
  // The prompt's 21 characters end at column 49, which leaves column 51, between the brackets, as
  // the blank cell for the answer.
  EXPECT_EQ(visit.LocalCell(17, 51).ch, ' ');
}

TEST_F(ScreensTest, SlotMachine) {
  Draw(DrawMachineScreen);
  ExpectCells(1, 18, 62, kLowerHalf, 7, 0);
  for (int row = 2; row <= 4; ++row) {
    ExpectCell(row, 17, kFull, 8, 0);
    ExpectCell(row, 63, kFull, 8, 0);
    ExpectBackground(row, 18, 62, 7);
    ExpectCell(row, 19, kMark, 8, 7);
    ExpectCell(row, 61, kMark, 8, 7);
  }
  ExpectText(2, 28, "C H E R R Y T U M B L E R", 4, 7);
  ExpectCells(3, 24, 27, kHLine, 1, 7);
  ExpectCells(3, 28, 52, 0xCD, 1, 7);
  ExpectCells(3, 53, 56, kHLine, 1, 7);
  ExpectText(4, 24, "Jackpot Pays ", 4, 7);
  ExpectCell(4, 37, kTriangle, 8, 7);
  ExpectText(4, 39, "$", 10, 7);
  // The picture has only the dollar sign; the 15 cells after it must be blank so that an amount
  // can be written there.
  EXPECT_EQ(visit.localScreen().Text(4, 40, 15), std::string(15, ' '));
  // The lever.
  ExpectCell(4, 71, kFull, 8, 0);
  for (int row = 5; row <= 9; ++row) ExpectCell(row, 71, kRightHalf, 6, 0);
  ExpectCell(10, 71, kFull, 6, 0);
  ExpectCells(11, 69, 71, kUpperHalf, 6, 0);
  // The cabinet, the reel frame and the payline boxes.
  for (int row = 5; row <= 14; ++row) {
    ExpectCell(row, 13, kLightShade, 15, 7);
    ExpectCell(row, 68, kLightShade, 15, 7);
  }
  ExpectCell(5, 17, kTopLeft, 15, 7);
  ExpectCells(5, 18, 63, kHLine, 15, 7);
  ExpectCell(15, 64, kBottomRight, 0, 7);
  ExpectCells(15, 18, 63, kHLine, 0, 7);
  // Three boxes of three rows each: top border, windows, bottom border. Six uprights and five
  // windows of eight cells make 46 columns, from 18 to 63.
  for (int row : {6, 9, 12}) {
    ExpectText(row, 18, Cp437("╒════════╤════════╤════════╤════════╤════════╕"), 1, 7);
    ExpectText(row + 2, 18, Cp437("╘════════╧════════╧════════╧════════╧════════╛"), 1, 7);
    const std::string windows = Cp437("│        │        │        │        │        │");
    ExpectText(row + 1, 18, windows, 1, 7);
    ExpectCell(row + 1, 15, kMark, 8, 7);
    ExpectCell(row + 1, 66, kMark, 8, 7);
  }
  ExpectCells(16, 15, 66, kUpperHalf, 8, 0);
  ExpectText(17, 28, "Place Your Bet: ", 11, 0);
  ExpectText(17, 44, "$", 10, 0);
  EXPECT_EQ(visit.LocalLine(18), "");
  // The lower panel.
  ExpectCell(19, 6, kTopLeft, 15, 7);
  ExpectCells(19, 7, 74, kHLine, 15, 7);
  ExpectCell(19, 75, kTopRight, 0, 7);
  ExpectCell(23, 6, kBottomLeft, 15, 7);
  ExpectCells(23, 7, 74, kHLine, 0, 7);
  // The column just right of the panel, starting one row below its top, forms its shadow.
  for (int row = 20; row <= 23; ++row) ExpectCell(row, 76, kFull, 8, 0);
  ExpectText(20, 8, "Turn..........:", 4, 7);
  ExpectText(20, 44, "Your Bank: ", 4, 7);
  ExpectText(20, 55, "$", 10, 7);
  ExpectText(21, 8, "Total Winnings:", 4, 7);
  ExpectText(21, 24, "$", 10, 7);
  ExpectText(21, 44, "Last Bet.:", 4, 7);
  ExpectText(21, 55, "$", 10, 7);
  ExpectText(22, 8, "Total Losses..:", 4, 7);
  ExpectText(22, 24, "$", 10, 7);
  ExpectText(22, 44, "[", 4, 7);
  ExpectText(22, 45, "Q", 15, 7);
  ExpectText(22, 46, "]", 4, 7);
  ExpectText(22, 47, "uit to BBS", 1, 7);
  ExpectText(22, 58, "[", 4, 7);
  ExpectText(22, 59, "R", 15, 7);
  ExpectText(22, 60, "]", 4, 7);
  ExpectText(22, 61, "efresh Screen", 1, 7);
  ExpectCell(20, 7, kFull, 7, 7);  // the grey filler
  // Each pair is the cell right after a dollar sign checked above, for instance column 56 after
  // the sign at 55. All four amount fields are 15 cells wide, blank and grey.
  for (auto [row, col] : {std::pair{20, 56}, {21, 25}, {21, 56}, {22, 25}}) {
    EXPECT_EQ(visit.localScreen().Text(row, col, 15), std::string(15, ' ')) << row << "," << col;
    ExpectBackground(row, col, col + 14, 7);
  }
}

TEST_F(ScreensTest, ExitBox) {
  Draw(DrawExitBox);
  // The outer frame is black at the top left and white at the bottom right; the inner frame from
  // row 8, column 23 reverses this.
  ExpectCell(7, 17, kTopLeft, 0, 7);
  ExpectCells(7, 18, 62, kHLine, 0, 7);
  ExpectCell(16, 63, kBottomRight, 15, 7);
  ExpectCells(16, 18, 62, kHLine, 15, 7);
  ExpectCell(10, 17, kVLine, 0, 7);
  ExpectCell(10, 63, kVLine, 15, 7);
  ExpectCell(8, 23, kTopLeft, 15, 7);
  ExpectCell(14, 57, kBottomRight, 0, 7);
  ExpectCell(11, 23, kVLine, 15, 7);
  ExpectCell(11, 57, kVLine, 0, 7);
  ExpectText(9, 30, "Thank you for playing!", 14, 7);
  // One cell stands for each row of the drawn lettering: it must be filled and red.
  for (int row : {11, 12}) {
    EXPECT_NE(visit.LocalCell(row, 26).ch, ' ');
    EXPECT_EQ(visit.LocalCell(row, 26).fg(), 4);
  }
  EXPECT_EQ(visit.LocalCell(15, 26).fg(), 11);
  // The shadow starts one row below the box's top and two columns in from its left edge, and meets
  // at row 17, column 64.
  for (int row = 8; row <= 16; ++row) ExpectCell(row, 64, kFull, 8, 0);
  ExpectCells(17, 19, 64, kUpperHalf, 8, 0);
  for (int row = 7; row <= 16; ++row) ExpectBackground(row, 17, 63, 7);
}

TEST_F(ScreensTest, JackpotAnnouncement) {
  Draw(DrawJackpotAnnouncement);
  ExpectCell(7, 20, kTopLeft, 0, 7);
  ExpectCell(11, 61, kBottomRight, 15, 7);
  ExpectText(8, 22, "Congratulations!  You won the Jackpot.", 14, 7);
  ExpectText(9, 22, "You will now be placed on the High", 14, 7);
  ExpectText(10, 22, "roller list.", 14, 7);
  for (int row = 8; row <= 11; ++row) ExpectCell(row, 62, kFull, 8, 0);
  ExpectCells(12, 22, 62, kUpperHalf, 8, 0);
  // The dollar signs are not checked at fixed places. The scan counts them over the whole screen
  // and checks what must hold for each one: rows 2 to 16, one of two greens, black behind.
  int dollars = 0, blinking = 0;
  for (int row = 1; row <= 23; ++row) {
    for (int col = 1; col <= 80; ++col) {
      const Cell c = visit.LocalCell(row, col);
      if (c.ch != '$') continue;
      ++dollars;
      blinking += c.blink() ? 1 : 0;
      EXPECT_TRUE(row >= 2 && row <= 16) << row;
      EXPECT_TRUE(c.fg() == 2 || c.fg() == 10);
      EXPECT_EQ(c.bg(), 0);
    }
  }
  EXPECT_GE(dollars, 20);
  // More than half must blink: with 21 signs the division gives 10, so at least 11 are needed.
  EXPECT_GT(blinking, dollars / 2);
}

TEST_F(ScreensTest, BrokeTheBankAnnouncement) {
  Draw(DrawBrokeTheBankAnnouncement);
  const char* lines[] = {"Congratulations!  You broke the ", "house.  The house can no longer ",
                         "afford your high betting.  You  ", "will now be placed on the Broke ",
                         "the bank list.                  "};
  // The lines are padded to 32 characters, so the blanks at their ends are checked in the same
  // colours as the text.
  for (int k = 0; k < 5; ++k) ExpectText(7 + k, 24, lines[k], 14, 0);
}

TEST_F(ScreensTest, ReelAnimationRunsThroughEverySymbolAndStopsOnTheDrawnOne) {
  std::int16_t status = 0;
  visit.RunCode([&] {
    PortOpen(1, status, 0, 0);
    // Leaves local mode after the port is open, so that the animation's output reaches the fake
    // line, whose bytes are read below.
    session.bbs.localMode = 0;
    AnimateReel(13, 47, 3);
    PortClose();
  });
  const std::string& sent = visit.fake.lineImpl.received;
  std::size_t at = 0;
  // All six symbols in turn, then symbol 3 again, because the call above asks the reel to stop on
  // it.
  for (const char* window :
       {"Cherry", "Lemon ", "Orange", " Plum ", " Bell ", " =7=  ", "Orange"}) {
    // Looks for the cursor move to row 13, column 47, starting where the last write ended, so the
    // windows have to come in this order. The text up to the next colour reset is taken as that
    // one write.
    at = sent.find(std::string("\x1b[13;47f"), at);
    ASSERT_NE(at, std::string::npos) << window;
    const std::size_t end = sent.find("\x1b[0m", at);
    EXPECT_NE(sent.substr(at, end - at).find(window), std::string::npos) << window;
    at = end;
  }
  // The caller's screen, built from the same bytes, must be left with the drawn symbol in its
  // colour.
  EXPECT_EQ(visit.callerScreen().Text(13, 47, 6), "Orange");
  EXPECT_EQ(visit.CallerCell(13, 47).fg(), 12);
}

TEST_F(ScreensTest, LeverAnimationEightWritesAndColumn71AsDrawn) {
  std::int16_t status = 0;
  // Indexed by screen row from 1 to 11; element 0 stays unused.
  std::string before[12];
  visit.RunCode([&] {
    DoorClearScreen(0);
    DrawMachineScreen();
    PortOpen(1, status, 0, 0);
    session.bbs.localMode = 0;
    // Drops what the line has received so far, so that the search below sees only the lever's own
    // writes.
    visit.fake.lineImpl.received.clear();
    for (int row = 1; row <= 11; ++row) before[row] = visit.localScreen().Text(row, 71, 1);
    AnimateLever();
    PortClose();
  });
  // The knob (0xDB in dark grey) goes from row 4 to 5 to 6 and back, wiping the cell it leaves on
  // the way down. On the way up the shaft (0xDE in brown) is put back on rows 6 and 5, so column
  // 71 ends as it began.
  const struct {
    int row;
    const char* text;
  } steps[] = {{4, " "},
               {5, "\x1b[0;1;30m\xdb"},
               {5, " "},
               {6, "\x1b[0;1;30m\xdb"},
               {5, "\x1b[0;1;30m\xdb"},
               {6, "\x1b[0;33m\xde"},
               {4, "\x1b[0;1;30m\xdb"},
               {5, "\x1b[0;33m\xde"}};
  const std::string& sent = visit.fake.lineImpl.received;
  std::size_t at = 0;
  int writes = 0;
  for (const auto& step : steps) {
    const std::string position = "\x1b[" + std::to_string(step.row) + ";71f";
    at = sent.find(position, at);
    ASSERT_NE(at, std::string::npos) << "write " << writes + 1;
    const std::size_t end = sent.find("\x1b[0m", at);
    const std::string write = sent.substr(at, end - at);
    // Compares only the end of the write, so a blank step says nothing about its colour, while the
    // other steps include their colour code.
    EXPECT_EQ(write.substr(write.size() - std::string(step.text).size()), step.text)
        << "write " << writes + 1;
    // Goes on from the reset that closed this write; otherwise two steps in a row on row 5 would
    // both match the first one.
    at = end;
    ++writes;
  }
  EXPECT_EQ(sent.find(";71f", at), std::string::npos);  // no ninth write
  for (int row = 1; row <= 11; ++row)
    EXPECT_EQ(visit.localScreen().Text(row, 71, 1), before[row]) << row;
  // The loop above compares characters only, so the colours of the three rows the lever touched
  // are checked here.
  EXPECT_EQ(visit.LocalCell(4, 71).fg(), 8);
  EXPECT_EQ(visit.LocalCell(5, 71).fg(), 6);
  EXPECT_EQ(visit.LocalCell(6, 71).fg(), 6);
}

TEST_F(ScreensTest, MessagesAtTheirPlacesAndBlankedToTheirLength) {
  const struct {
    GameMessage message;
    int row, col;
    const char* text;
  } messages[] = {
      {GameMessage::OnceADay, 22, 15, "Sorry!  You can only play Cherrytumbler once a day."},
      {GameMessage::BetAboveJackpot, 18, 10,
       "You cannot place a bet that is greater than the Jackpots amount."},
      {GameMessage::BetAboveBank, 18, 18, "You can't bet more than the amount in your bank."},
      {GameMessage::LostAllMoney, 18, 10,
       "You loss all your money for today.  You can play again tomorrow."},
      {GameMessage::TurnsUsedUp, 18, 23, "You used up all your turns for today."},
  };
  for (const auto& m : messages) {
    visit.RunCode([&] {
      DoorClearScreen(0);
      ShowMessage(m.message);
    });
    ExpectText(m.row, m.col, m.text, 13, 0);
    visit.RunCode([&] {
      // Fills the row with 'x' directly on the console, so that both a cell left unblanked and a
      // cell blanked too many can be seen.
      for (int col = 1; col <= 80; ++col) visit.fake.consoleImpl.PutCell(m.row, col, 'x', 0x07);
      BlankMessage(m.message);
    });
    EXPECT_EQ(visit.localScreen().Text(m.row, m.col, static_cast<int>(std::string(m.text).size())),
              std::string(std::string(m.text).size(), ' '));
    // The neighbours on both sides must survive. The 37 characters of TurnsUsedUp cover columns 23
    // to 59, so the 'x' stays at 22 and 60.
    EXPECT_EQ(visit.LocalCell(m.row, m.col - 1).ch, 'x');
    EXPECT_EQ(visit.LocalCell(m.row, m.col + static_cast<int>(std::string(m.text).size())).ch, 'x');
  }
}

}  // namespace
}  // namespace ct
