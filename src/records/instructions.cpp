// SPDX-License-Identifier: MIT
// The two instruction pages reached from the main menu: how to play, and the payoff table.
#include "records/instructions.h"

#include <string>
#include <string_view>

#include "base/base.h"
#include "bbs/bbs.h"
#include "door/door.h"

namespace ct {

namespace {

// One line of text and the screen position it starts at, with rows and columns counted from 1.
struct PageLine {
  int row;
  int col;
  int fg;
  std::string_view text;
};

// One entry for each row from 3 to 21. The colour also decides the padding: white lines are filled
// with blanks to column 79, yellow headings are sent as they stand. An empty white entry therefore
// writes a row of 79 blanks.
constexpr PageLine kHowToPlay[] = {
    {3, 1, kYellow, "How to play:"},
    {4, 5, kWhite, "New players will start with $100,000 for a bank.  By placing a bet and"},
    {5, 1, kWhite,
     "pressing the <Enter> key, will pull the lever and will give you a chance to add"},
    {6, 1, kWhite, "more money to your bank.  The Jackpot is set at $1,000,000 and each time the"},
    {7, 1, kWhite, "level is pulled the Jackpot is increased by $5,000.  You cannot place a bet"},
    {8, 1, kWhite, "that is higher than the amount in the Jackpot.  The amount of money you win"},
    {9, 1, kWhite,
     "depends on the order of the items and how they match the payoff table.  If you"},
    {10, 1, kWhite, "loss all your money you will have to wait until the next day to play again."},
    {11, 1, kWhite,
     "The max bet you can place is $9,999,999,999 no matter how high the jackpot is."},
    {12, 1, kWhite, ""},
    {13, 1, kYellow, "High Scores:"},
    {14, 5, kWhite, "This will display all players information."},
    {15, 1, kWhite, ""},
    {16, 1, kYellow, "List High Rollers:"},
    {17, 5, kWhite, "This will display all players that hit the jackpot and the jackpot amount"},
    {18, 1, kWhite, "they won."},
    {19, 1, kWhite, ""},
    {20, 1, kYellow, "Broke The Bank List:"},
    {21, 5, kWhite, "This will display all players that had winnings over $999,999,999,999,999."},
};

// One visible text of the payoff table: row, column, PC colour.
struct TableText {
  int row;
  int col;
  int fg;
  std::string_view text;
};

// A name apart from kYellow, so that the lemon's entries can be recoloured without touching the
// page headings.
constexpr int kLemon = kYellow;  // the lemon's own colour

// Several entries share a row, the left half starting at column 1 and the right half at column 43.
// Rows must stay within 5 to 16, the only ones PayoffTablePage takes from the canvas, and off 9
// and 14, which it blanks afterwards.
constexpr TableText kPayoffTable[] = {
    {5, 1, kRed, "■ "},
    {5, 3, kWhite, "Cherries:"},
    {5, 43, kLemon, "■ "},
    {5, 45, kWhite, "Lemons:"},
    {6, 9, kRed, "X X X X X"},
    {6, 28, kLightMagenta, "40 to 1"},
    {6, 51, kLemon, "X X X X X"},
    {6, 70, kLightMagenta, "30 to 1"},
    {7, 1, kRed, "X X X X"},
    {7, 9, kDarkGrey, "O"},
    {7, 12, kWhite, "or"},
    {7, 16, kDarkGrey, "O"},
    {7, 18, kRed, "X X X X"},
    {7, 28, kLightMagenta, "30 to 1"},
    {7, 43, kLemon, "X X X X"},
    {7, 51, kDarkGrey, "O"},
    {7, 54, kWhite, "or"},
    {7, 58, kDarkGrey, "O"},
    {7, 60, kLemon, "X X X X"},
    {7, 70, kLightMagenta, "10 to 1"},
    {8, 1, kRed, "X X"},
    {8, 5, kDarkGrey, "O O O"},
    {8, 12, kWhite, "or"},
    {8, 16, kDarkGrey, "O O O"},
    {8, 22, kRed, "X X"},
    {8, 29, kLightMagenta, "3 to 1"},
    {8, 43, kLemon, "X X"},
    {8, 47, kDarkGrey, "O O O"},
    {8, 54, kWhite, "or"},
    {8, 58, kDarkGrey, "O O O"},
    {8, 64, kLemon, "X X"},
    {8, 71, kLightMagenta, "2 to 1"},
    {10, 1, kLightRed, "■ "},
    {10, 3, kWhite, "Oranges:"},
    {10, 43, kLightBlue, "■ "},
    {10, 45, kWhite, "Plums:"},
    {11, 9, kLightRed, "X X X X X"},
    {11, 28, kLightMagenta, "20 to 1"},
    {11, 51, kLightBlue, "X X X X X"},
    {11, 70, kLightMagenta, "15 to 1"},
    {12, 9, kLightRed, "X X X X"},
    {12, 17, kDarkGrey, "O"},
    {12, 28, kLightMagenta, "15 to 1"},
    {12, 51, kLightBlue, "X X X X"},
    {12, 59, kDarkGrey, "O"},
    {12, 70, kLightMagenta, "10 to 1"},
    {13, 9, kLightRed, "X X X"},
    {13, 15, kDarkGrey, "O O"},
    {13, 28, kLightMagenta, "10 to 1"},
    {15, 1, kLightCyan, "■ "},
    {15, 3, kWhite, "Bells:"},
    {15, 43, kBrightWhite, "■ "},
    {15, 45, kWhite, "Jackpot:"},
    {16, 9, kLightCyan, "X X X X X"},
    {16, 28, kLightMagenta, "25 to 1"},
    {16, 48, kBrightWhite, "=7= =7= =7= =7= =7="},
};

// Rows 9 and 14 are the gaps between the table's blocks; 17 to 21 run from below the table to the
// last row the first page uses.
constexpr int kBlankTableRows[] = {9, 14, 17, 18, 19, 20, 21};

// Padded so that the text ends in column 79 and overwrites the whole line without wrapping.
std::string PaddedTo79(std::string_view text, int col) {
  std::string s(text);
  // A text at column 5 gets 80 - 5 = 75 characters and fills columns 5 to 79. A col above 80 would
  // turn negative and become a huge size in the cast. The length is counted in bytes, so the
  // padding is right only for plain ASCII text.
  const auto width = static_cast<std::size_t>(80 - col);
  // A longer text is not cut, so the page's lines must fit by themselves: the one on row 5 has
  // exactly the 79 characters allowed at column 1.
  if (s.size() < width) s.resize(width, ' ');
  return s;
}

void WriteHeading() {
  DoorWrite("I n s t r u c t i o n s", {.fg = kLightMagenta, .row = 1, .col = 27, .newLine = true});
}

void HowToPlayPage() {
  DoorClearScreen(0);
  WriteHeading();
  for (const PageLine& line : kHowToPlay) {
    // Headings skip the padding, so nothing is written to the right of their last letter.
    const std::string text =
        line.fg == kWhite ? PaddedTo79(line.text, line.col) : std::string(line.text);
    DoorWrite(text, {.fg = line.fg, .row = line.row, .col = line.col, .newLine = true});
  }
}

void PayoffTablePage() {
  DoorClearScreen(0);
  WriteHeading();
  std::string heading = "Payoff table:";
  heading.resize(80, ' ');
  DoorWrite(heading, {.fg = kYellow, .row = 3, .col = 1, .newLine = true});
  // The pieces are gathered on a canvas first, so that each row goes out in one write: the twelve
  // pieces of row 7 become a single DoorWrite.
  ArtCanvas table;
  for (const TableText& t : kPayoffTable) table.Put(t.row, t.col, t.fg, 0, t.text);
  for (int row = 5; row <= 16; ++row) {
    DoorWrite(table.RowText(row), {.fg = kWhite, .row = row, .col = 1, .newLine = true});
  }
  // This comes after the table's rows, so on rows 9 and 14 the blanks are what remains.
  for (int row : kBlankTableRows) {
    DoorWrite(std::string(80, ' '), {.fg = kWhite, .row = row, .col = 1, .newLine = true});
  }
}

}  // namespace

void ShowInstructions() {
  HowToPlayPage();
  DoorPressEnterOrExit();
  // The prompt's answer is read from session.run.lastInput, so this test must come before anything
  // else asks for input. Either case of E leaves; any other answer goes on to the payoff table.
  if (UpperAscii(session.run.lastInput) == "E") return;
  PayoffTablePage();
  // This answer is not looked at, as both choices lead back to the caller.
  DoorPressEnterOrExit();
}

}  // namespace ct
