// SPDX-License-Identifier: MIT
// The game's screens and screen effects: title, menu, machine, announcements, exit box,
// reel and lever animations, win marks and the one-line messages.
#include "game/screens.h"

#include <algorithm>
#include <string_view>

#include "door/door.h"
#include "game/payout.h"

namespace ct {

namespace {

// DoorWrite is given this single CP437 byte, while the canvas pictures below use the box and block
// characters themselves. The two constants must stay the same glyph, because the effects overwrite
// marks that MachineCanvas has drawn.
constexpr std::string_view kMark = "\xfe";  // the small square of the marks (CP437)
constexpr std::string_view kArtMark = "■";  // the same square in a picture

// Repeats a whole string rather than a char, because a line character such as ─ takes several
// bytes in UTF-8 and the fill constructor of std::string cannot repeat it. A count of zero or less
// gives an empty string.
std::string Repeat(std::string_view s, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += s;
  return out;
}

// Both ends are included, and nothing is written when lastRow lies above firstRow. Canvas rows
// outside the range never reach the screen, so a picture that grows needs its caller's range
// widened too.
void WriteArtRows(const ArtCanvas& canvas, int firstRow, int lastRow) {
  for (int r = firstRow; r <= lastRow; ++r) WriteArtRow(r, canvas.RowText(r));
}

// A frame of single lines from (top, left) to (bottom, right); the top and left edges
// in one colour, the right and bottom edges in another, on background bg.
void Frame(ArtCanvas& c, int top, int left, int bottom, int right, int topLeftFg, int bottomRightFg,
           int bg) {
  // Only the border cells are put; the inside keeps what it had. A panel may therefore be filled
  // before its frame or after it, as long as the fill stays off the border.
  c.Put(top, left, topLeftFg, bg, "┌");
  c.Fill(top, left + 1, right - 1, topLeftFg, bg, "─");
  // The top right corner takes the colour of the right edge, and the bottom left corner that of
  // the left edge. A caller that wants another split puts the corner again after Frame, as
  // TitleCanvas does for its grey panel.
  c.Put(top, right, bottomRightFg, bg, "┐");
  for (int r = top + 1; r < bottom; ++r) {
    c.Put(r, left, topLeftFg, bg, "│");
    c.Put(r, right, bottomRightFg, bg, "│");
  }
  c.Put(bottom, left, topLeftFg, bg, "└");
  c.Fill(bottom, left + 1, right - 1, bottomRightFg, bg, "─");
  c.Put(bottom, right, bottomRightFg, bg, "┘");
}

// ---- title ------------------------------------------------------------------------

// The game's name in letters three rows high, four columns wide.
struct BigLetter {
  char letter;
  std::string_view rows[3];
};

// Holds just the letters of CHERRY and TUMBLER. The spaces inside the rows count: they keep each
// letter four columns wide.
constexpr BigLetter kBigLetters[] = {
    {'C', {"╔══╕", "║   ", "╚══╛"}}, {'H', {"╥  ╥", "╠══╣", "╨  ╨"}},
    {'E', {"╔══╕", "╠═  ", "╚══╛"}}, {'R', {"╔══╗", "╠═╦╝", "╨ ╚╕"}},
    {'Y', {"╥  ╥", "╚╗╔╝", " ╨╨ "}}, {'T', {"═╦╦═", " ║║ ", " ╨╨ "}},
    {'U', {"╥  ╥", "║  ║", "╚══╝"}}, {'M', {"╔╗╔╗", "║╚╝║", "╨  ╨"}},
    {'B', {"╔══╗", "╠══╣", "╚══╝"}}, {'L', {"╥   ", "║   ", "╚══╛"}},
};

// Letters advance by five columns, four for the shape and one as a gap, so CHERRY from column 26
// ends at 54 and TUMBLER from 23 ends at 56. A letter missing from the table leaves an empty space
// of the same width.
void PutBigWord(ArtCanvas& c, int row, int col, std::string_view word) {
  for (char ch : word) {
    for (const BigLetter& big : kBigLetters) {
      if (big.letter != ch) continue;
      for (int r = 0; r < 3; ++r) c.Put(row + r, col, kRed, kWhite, big.rows[r]);
    }
    col += 5;
  }
}

ArtCanvas TitleCanvas() {
  ArtCanvas c;
  // The outer frame with its ladder of tees on both sides.
  c.Put(1, 12, kLightBlue, kBlack, "┌" + Repeat("─", 56) + "┐");
  for (int r = 2; r <= 14; ++r) {
    c.Put(r, 12, kLightBlue, kBlack, "├──");
    // The rungs beside the panel get a darker inner half; rows 2 and 14 stay light throughout.
    // Both forms cover columns 66 to 69, so the right edge lines up.
    if (r >= 3 && r <= 13) {
      c.Put(r, 66, kBlue, kBlack, "──");
      c.Put(r, 68, kLightBlue, kBlack, "─┤");
    } else {
      c.Put(r, 66, kLightBlue, kBlack, "───┤");
    }
  }
  // The panel ends at row 13, so this line closes the gap between the left and right rungs of row
  // 14.
  c.Fill(14, 15, 65, kBlue, kBlack, "─");
  c.Put(15, 12, kLightBlue, kBlack, "└" + Repeat("─", 56) + "┘");

  // The grey panel.
  for (int r = 2; r <= 13; ++r) c.Fill(r, 15, 65, kBlack, kWhite, " ");
  Frame(c, 2, 15, 13, 65, kBrightWhite, kBlack, kWhite);
  // Frame has just drawn this corner black; bright white makes the lit top edge run through to its
  // end.
  c.Put(2, 65, kBrightWhite, kWhite, "┐");

  PutBigWord(c, 3, 26, "CHERRY");
  PutBigWord(c, 6, 23, "TUMBLER");
  // The two rules leave columns 30 to 38 open for the seven letters of the word at 31 to 37, with
  // one blank on either side.
  c.Fill(9, 17, 29, kRed, kWhite, "═");
  c.Fill(9, 39, 63, kRed, kWhite, "═");
  c.Put(9, 31, kYellow, kWhite, "Jackpot", true);

  // The small box of sevens between two blinking marks.
  Frame(c, 10, 24, 12, 44, kBlack, kBrightWhite, kWhite);
  c.Put(12, 24, kBlack, kWhite, "└");
  c.Put(10, 44, kBlack, kWhite, "┐");
  // Five sevens of three cells and four spaces make 19 cells, which exactly fill the box between
  // its edges at columns 24 and 44.
  c.Put(11, 25, kBrightWhite, kWhite, "=7= =7= =7= =7= =7=");
  c.Put(11, 22, kYellow, kWhite, kArtMark, true);
  c.Put(11, 46, kYellow, kWhite, kArtMark, true);
  c.Put(11, 60, kWhite, kBlack, "████");
  c.Put(12, 53, kMagenta, kWhite, "Version 2.3");
  return c;
}

// ---- main menu --------------------------------------------------------------------

struct MenuEntry {
  int row;
  std::string_view key;
  std::string_view label;
};

// The key is split from the label so that it can have its own colour: "P" and "lay Cherrytumbler"
// read as [P]lay Cherrytumbler. The table only places text; row 14 is left out to set the way back
// to the BBS apart.
constexpr MenuEntry kMenuEntries[] = {
    {9, "P", "lay Cherrytumbler"},   {10, "I", "nstructions"},
    {11, "H", "igh scores"},         {12, "L", "ist high rollers"},
    {13, "B", "roke the bank list"}, {15, "Q", "uit back to the BBS"},
};

ArtCanvas MenuCanvas() {
  ArtCanvas c;
  c.Put(3, 14, kLightBlue, kBlack, "┌" + Repeat("─", 51) + "┐");
  c.Put(4, 14, kLightBlue, kBlack, "├" + Repeat("─", 51) + "┤");
  for (int r = 5; r <= 19; ++r) {
    c.Put(r, 14, kLightBlue, kBlack, "├───────");
    if (r >= 6 && r <= 18) {
      c.Put(r, 59, kBlue, kBlack, "───");
      c.Put(r, 62, kLightBlue, kBlack, "────┤");
    } else {
      c.Put(r, 59, kLightBlue, kBlack, "───────┤");
    }
  }
  c.Put(20, 14, kLightBlue, kBlack, "├" + Repeat("─", 51) + "┤");
  c.Put(21, 14, kLightBlue, kBlack, "└" + Repeat("─", 51) + "┘");

  // The raised panel: a lit top edge, a dark inner frame, a shaded bottom edge.
  for (int r = 6; r <= 18; ++r) c.Fill(r, 22, 58, kBlack, kWhite, " ");
  // The fill above stops at rows 6 and 18. Rows 5 and 19 get their white ground from these half
  // blocks, which makes the lit and shaded edges half a row thick.
  c.Fill(5, 22, 58, kBrightWhite, kWhite, "▀");
  c.Fill(6, 24, 56, kDarkGrey, kWhite, "▄");
  for (int r = 7; r <= 17; ++r) {
    // The half blocks of the inner frame face the panel's middle: right half at column 24, left
    // half at 56, lower half in row 6, upper half in row 18. Swapping one would break the line at
    // the corners.
    c.Put(r, 24, kDarkGrey, kWhite, "▐");
    c.Put(r, 56, kDarkGrey, kWhite, "▌");
  }
  c.Fill(18, 24, 56, kDarkGrey, kWhite, "▀");
  c.Fill(19, 22, 58, kDarkGrey, kWhite, "▄");

  c.Put(7, 33, kLightBlue, kWhite, "M a i n  M e n u");
  for (const MenuEntry& e : kMenuEntries) {
    c.Put(e.row, 29, kRed, kWhite, "[");
    c.Put(e.row, 30, kLightCyan, kWhite, e.key);
    c.Put(e.row, 31, kRed, kWhite, "]");
    c.Put(e.row, 32, kYellow, kWhite, e.label);
  }
  c.Put(17, 29, kBlack, kWhite, "Make your selection: ");
  // The prompt is 21 characters long and ends at column 49, so the brackets at 50 and 52 follow it
  // directly and enclose one blank cell.
  c.Put(17, 50, kRed, kWhite, "[");
  c.Put(17, 51, kBlack, kWhite, " ");
  c.Put(17, 52, kRed, kWhite, "]");
  return c;
}

// ---- slot machine -----------------------------------------------------------------

// Cells of the money fields, left blank in their own colours when the screen is drawn.
struct FieldArea {
  int row, col, width, fg;
};

// Five of the fields begin in the cell right after their dollar sign, for example 40 after the
// sign at 39. The field at row 20, column 24 belongs to the Turn label and has none. Moving a
// label or a sign in MachineCanvas means moving its field here.
constexpr FieldArea kFieldAreas[] = {
    {4, 40, 15, kBrightWhite},  {20, 24, 8, kBlue},         {20, 56, 15, kBrightWhite},
    {21, 25, 15, kBrightWhite}, {21, 56, 15, kBrightWhite}, {22, 25, 15, kBrightWhite},
};

// The key must be one character wide, since the closing bracket goes two columns after the opening
// one. With "Q" at column 44 the label starts at 47.
void PutBracketKey(ArtCanvas& c, int row, int col, std::string_view key, std::string_view label) {
  c.Put(row, col, kRed, kWhite, "[");
  c.Put(row, col + 1, kBrightWhite, kWhite, key);
  c.Put(row, col + 2, kRed, kWhite, "]");
  c.Put(row, col + 3, kBlue, kWhite, label);
}

ArtCanvas MachineCanvas() {
  ArtCanvas c;
  // The header: the cabinet's top, its sides and the name plate with the jackpot.
  c.Fill(1, 18, 62, kWhite, kBlack, "▄");
  for (int r = 2; r <= 4; ++r) {
    c.Put(r, 17, kDarkGrey, kBlack, "█");
    c.Fill(r, 18, 62, kWhite, kWhite, "█");
    c.Put(r, 63, kDarkGrey, kBlack, "█");
    // These cells and this colour are repeated by kHeaderMarkRows, kHeaderMarkColumns and
    // ClearPullMarks, which blink the marks and restore them. Change them together.
    c.Put(r, 19, kDarkGrey, kWhite, kArtMark);
    c.Put(r, 61, kDarkGrey, kWhite, kArtMark);
  }
  c.Put(2, 28, kRed, kWhite, "C H E R R Y T U M B L E R");
  // The double part spans columns 28 to 52, exactly under the 25 characters of the spaced name.
  c.Put(3, 24, kBlue, kWhite, "────" + Repeat("═", 25) + "────");
  c.Put(4, 24, kRed, kWhite, "Jackpot Pays ");
  c.Put(4, 37, kDarkGrey, kWhite, "►");
  c.Put(4, 39, kLightGreen, kWhite, "$");

  // The lever.
  c.Put(4, 71, kDarkGrey, kBlack, "█");
  for (int r = 5; r <= 9; ++r) c.Put(r, 71, kBrown, kBlack, "▐");
  c.Put(10, 71, kBrown, kBlack, "█");
  c.Fill(11, 69, 71, kBrown, kBlack, "▀");

  // The cabinet with the reel frame and the three payline boxes.
  for (int r = 5; r <= 15; ++r) c.Fill(r, 13, 68, kWhite, kWhite, "█");
  for (int r = 5; r <= 14; ++r) {
    c.Put(r, 13, kBrightWhite, kWhite, "░");
    c.Put(r, 68, kBrightWhite, kWhite, "░");
  }
  Frame(c, 5, 17, 15, 64, kBrightWhite, kBlack, kWhite);
  for (int row : kPaylineRows) {
    // The box covers columns 18 to 63, just inside the frame at 17 and 64. Its five windows are
    // eight cells wide, which leaves room for the six-character symbol texts. The box needs a row
    // above and below the payline, so a payline row must lie within 7 to 13 to stay inside the
    // frame.
    c.Put(row - 1, 18, kBlue, kWhite, "╒" + Repeat("════════╤", 4) + "════════╕");
    c.Put(row, 18, kBlue, kWhite, "│" + Repeat("        │", 5));
    c.Put(row + 1, 18, kBlue, kWhite, "╘" + Repeat("════════╧", 4) + "════════╛");
    // Must agree with kPaylineMarkColumns and with the dark grey that ClearPullMarks puts back.
    c.Put(row, 15, kDarkGrey, kWhite, kArtMark);
    c.Put(row, 66, kDarkGrey, kWhite, kArtMark);
  }
  c.Fill(16, 15, 66, kDarkGrey, kBlack, "▀");

  c.Put(17, 28, kLightCyan, kBlack, "Place Your Bet: ");
  c.Put(17, 44, kLightGreen, kBlack, "$");

  // The lower panel with the money labels and the two keys.
  Frame(c, 19, 6, 23, 75, kBrightWhite, kBlack, kWhite);
  for (int r = 20; r <= 22; ++r) c.Fill(r, 7, 74, kWhite, kWhite, "█");
  for (int r = 20; r <= 23; ++r) c.Put(r, 76, kDarkGrey, kBlack, "█");
  c.Put(20, 8, kRed, kWhite, "Turn..........:");
  c.Put(20, 44, kRed, kWhite, "Your Bank: ");
  c.Put(20, 55, kLightGreen, kWhite, "$");
  c.Put(21, 8, kRed, kWhite, "Total Winnings:");
  c.Put(21, 24, kLightGreen, kWhite, "$");
  c.Put(21, 44, kRed, kWhite, "Last Bet.:");
  c.Put(21, 55, kLightGreen, kWhite, "$");
  c.Put(22, 8, kRed, kWhite, "Total Losses..:");
  c.Put(22, 24, kLightGreen, kWhite, "$");
  PutBracketKey(c, 22, 44, "Q", "uit to BBS");
  PutBracketKey(c, 22, 58, "R", "efresh Screen");
  // Runs last because the panel and header fills above cover the same cells with solid blocks. A
  // width of 15 from column 40 blanks columns 40 to 54.
  for (const FieldArea& f : kFieldAreas) {
    c.Fill(f.row, f.col, f.col + f.width - 1, f.fg, kWhite, " ");
  }
  return c;
}

// ---- announcements and the exit box -----------------------------------------------

struct DollarSign {
  int row, col, fg;
  bool blink;
};

// The signs keep clear of the box and its shadow, which take rows 7 to 12 and columns 20 to 62.
// They are put last and would overwrite the box if they did not. A sign outside rows 2 to 16 would
// not be shown, because DrawJackpotAnnouncement writes only those rows.
constexpr DollarSign kJackpotDollars[] = {
    {2, 8, kLightGreen, true},  {2, 27, kGreen, true},        {2, 70, kGreen, true},
    {3, 15, kGreen, true},      {3, 38, kLightGreen, true},   {3, 60, kLightGreen, false},
    {4, 4, kLightGreen, false}, {4, 24, kGreen, true},        {4, 55, kGreen, true},
    {5, 12, kLightGreen, true}, {5, 67, kLightGreen, true},   {6, 30, kLightGreen, true},
    {6, 58, kGreen, true},      {8, 6, kGreen, true},         {9, 14, kLightGreen, true},
    {9, 74, kGreen, true},      {10, 70, kLightGreen, false}, {11, 3, kLightGreen, true},
    {13, 10, kGreen, true},     {13, 66, kLightGreen, true},  {14, 36, kLightGreen, true},
    {14, 52, kGreen, false},    {15, 20, kGreen, true},       {15, 45, kLightGreen, true},
    {16, 62, kGreen, true},
};

ArtCanvas JackpotCanvas() {
  ArtCanvas c;
  for (int r = 8; r <= 10; ++r) c.Fill(r, 21, 60, kBlack, kWhite, " ");
  Frame(c, 7, 20, 11, 61, kBlack, kBrightWhite, kWhite);
  c.Put(11, 20, kBlack, kWhite, "└");
  c.Put(8, 22, kYellow, kWhite, "Congratulations!  You won the Jackpot.");
  c.Put(9, 22, kYellow, kWhite, "You will now be placed on the High");
  c.Put(10, 22, kYellow, kWhite, "roller list.");
  // The shadow starts one row below the top of the box and two columns in from its left edge, so
  // the box seems to stand above the screen.
  for (int r = 8; r <= 11; ++r) c.Put(r, 62, kDarkGrey, kBlack, "█");
  c.Fill(12, 22, 62, kDarkGrey, kBlack, "▀");
  for (const DollarSign& d : kJackpotDollars) c.Put(d.row, d.col, d.fg, kBlack, "$", d.blink);
  return c;
}

ArtCanvas ExitCanvas() {
  ArtCanvas c;
  for (int r = 8; r <= 15; ++r) c.Fill(r, 18, 62, kBlack, kWhite, " ");
  Frame(c, 7, 17, 16, 63, kBlack, kBrightWhite, kWhite);
  c.Put(16, 17, kBlack, kWhite, "└");
  // The inner frame swaps the outer frame's colours, light at the top left instead of dark, so the
  // two edges seem to slope opposite ways.
  Frame(c, 8, 23, 14, 57, kBrightWhite, kBlack, kWhite);
  c.Put(14, 23, kBrightWhite, kWhite, "└");
  c.Put(9, 30, kYellow, kWhite, "Thank you for playing!");
  c.Put(11, 26, kRed, kWhite, "Look for more door games from");
  c.Put(12, 26, kRed, kWhite, "the Cherrytumbler workshop.");
  c.Put(15, 26, kLightCyan, kWhite, "Author: ");
  c.Put(15, 34, kRed, kWhite, "the Cherrytumbler developers");
  for (int r = 8; r <= 16; ++r) c.Put(r, 64, kDarkGrey, kBlack, "█");
  return c;
}

// The lines are padded to 32 characters, so the five writes clear a full block, columns 24 to 55,
// of whatever stood there.
constexpr std::string_view kBrokeTheBankLines[] = {
    "Congratulations!  You broke the ", "house.  The house can no longer ",
    "afford your high betting.  You  ", "will now be placed on the Broke ",
    "the bank list.                  ",
};

// ---- effects ----------------------------------------------------------------------

enum class LeverCell { Blank, Knob, Stick };

struct LeverStep {
  int row;
  LeverCell cell;
};

// Going down, the old cell is blanked before the knob appears one row lower, until row 6 holds the
// knob and rows 4 and 5 are empty. Coming back, the knob is drawn higher first and the cell below
// then becomes stick again. The last state is knob at 4 and stick at 5 and 6, as MachineCanvas
// draws it, so no redraw is needed.
constexpr LeverStep kLeverSteps[] = {
    {4, LeverCell::Blank}, {5, LeverCell::Knob},  {5, LeverCell::Blank}, {6, LeverCell::Knob},
    {5, LeverCell::Knob},  {6, LeverCell::Stick}, {4, LeverCell::Knob},  {5, LeverCell::Stick},
};

constexpr int kLeverColumn = 71;

// Marks of the header blinked by the jackpot and put back by the next pull.
constexpr int kHeaderMarkRows[] = {2, 3, 4};
constexpr int kHeaderMarkColumns[] = {19, 61};
constexpr int kPaylineMarkColumns[] = {15, 66};

struct MessageText {
  GameMessage message;
  std::string_view text;
  int row, col, fg, bg;
  bool bell;
};

// The place and length of an entry serve both ShowMessage and BlankMessage. Row 18 is free on the
// machine screen; the messages there differ in column and length, so one does not always cover
// another.
constexpr MessageText kMessages[] = {
    {GameMessage::NeedsAnsi, "This door program requires ANSI.SYS compatibility.", 1, 1, 7, 0,
     false},
    {GameMessage::ReturningToBbs, "Returning you back to the BBS...", 2, 1, 7, 0, false},
    {GameMessage::OnceADay, "Sorry!  You can only play Cherrytumbler once a day.", 22, 15, 13, 0,
     false},
    {GameMessage::BetAboveJackpot,
     "You cannot place a bet that is greater than the Jackpots amount.", 18, 10, 13, 0, true},
    {GameMessage::BetAboveBank, "You can't bet more than the amount in your bank.", 18, 18, 13, 0,
     true},
    {GameMessage::LostAllMoney, "You loss all your money for today.  You can play again tomorrow.",
     18, 10, 13, 0, true},
    {GameMessage::TurnsUsedUp, "You used up all your turns for today.", 18, 23, 13, 0, true},
};

const MessageText& MessageFor(GameMessage message) {
  for (const MessageText& m : kMessages) {
    if (m.message == message) return m;
  }
  // A message without an entry falls back to the first one, so a new GameMessage value needs its
  // own entry or the ANSI notice appears in its place.
  return kMessages[0];
}

}  // namespace

void DrawTitleScreen() {
  WriteArtRows(TitleCanvas(), 1, 15);
  DoorWrite("Cherrytumbler is a slot-machine door from the Cherrytumbler workshop.",
            {.fg = kLightRed, .bg = kBlack, .row = 21, .col = 10, .newLine = true});
}

// Writes rows 3 to 21 only; text left on other rows stays until something else clears it.
void DrawMainMenuScreen() {
  WriteArtRows(MenuCanvas(), 3, 21);
}

void DrawMachineScreen() {
  const ArtCanvas c = MachineCanvas();
  WriteArtRows(c, 1, 17);
  // Row 18 is skipped, so redrawing the machine does not erase a message standing there;
  // BlankMessage does that.
  WriteArtRows(c, 19, 22);
  // The last row of the door's area goes without a new line, which would scroll the screen.
  // The panel's bottom shadow below it would fall outside the door's 23 rows and is left out.
  WriteArtRow(23, c.RowText(23), false);
}

void DrawExitBox() {
  WriteArtRows(ExitCanvas(), 7, 16);
  // The bottom shadow is not part of the canvas. Its 46 half blocks run from column 19 to 64 and
  // so meet the side shadow in column 64.
  DoorWrite(Repeat("\xdf", 46),
            {.fg = kDarkGrey, .bg = kBlack, .row = 17, .col = 19, .newLine = true});
}

void DrawJackpotAnnouncement() {
  WriteArtRows(JackpotCanvas(), 2, 16);
}

void DrawBrokeTheBankAnnouncement() {
  int row = 7;
  for (std::string_view line : kBrokeTheBankLines) {
    DoorWrite(std::string(line),
              {.fg = kYellow, .bg = kBlack, .row = row++, .col = 24, .newLine = true});
  }
}

// Runs through the six symbols in table order in the same cells, then writes the drawn one, seven
// writes in all. The window texts are all six characters wide, so none leaves remains of the one
// before. SymbolOf clamps the number: 0 would show as Cherry.
void AnimateReel(int row, int col, int symbol) {
  for (const Symbol& s : kSymbols) {
    DoorWrite(std::string(s.window),
              {.fg = s.colour, .bg = kBlack, .row = row, .col = col, .newLine = true});
  }
  const Symbol& drawn = SymbolOf(symbol);
  DoorWrite(std::string(drawn.window),
            {.fg = drawn.colour, .bg = kBlack, .row = row, .col = col, .newLine = true});
}

void AnimateLever() {
  for (const LeverStep& step : kLeverSteps) {
    switch (step.cell) {
      case LeverCell::Blank:
        DoorWrite(
            " ",
            {.fg = kBlack, .bg = kBlack, .row = step.row, .col = kLeverColumn, .newLine = true});
        break;
      case LeverCell::Knob:
        // The text carries its own ANSI colour sequence, a reset and then bold black, which is the
        // dark grey also passed as fg. The block after it matches the knob of MachineCanvas.
        DoorWrite(
            "\x1b[0;1;30m\xdb",
            {.fg = kDarkGrey, .bg = kBlack, .row = step.row, .col = kLeverColumn, .newLine = true});
        break;
      case LeverCell::Stick:
        DoorWrite(
            "\x1b[0;33m\xde",
            {.fg = kBrown, .bg = kBlack, .row = step.row, .col = kLeverColumn, .newLine = true});
        break;
    }
  }
}

// Called once for each pattern paid at odds. With 22111 the line pays "10 to 1" for the cherries
// and then " 2 to 1" for the lemons; the second text replaces the first, its leading space keeping
// both at seven characters.
void ShowPaylineWin(int paylineNumber, const std::string& oddsText) {
  const int row = kPaylineRows[static_cast<std::size_t>(std::clamp(paylineNumber, 1, 3) - 1)];
  DoorWrite(oddsText, {.fg = 13, .bg = kBlack, .row = row, .col = 2, .newLine = true});
  for (int col : kPaylineMarkColumns) {
    DoorWrite(
        std::string(kMark),
        {.fg = kYellow, .bg = kWhite, .blink = true, .row = row, .col = col, .newLine = true});
  }
}

void ClearPullMarks(const GameState& game) {
  const bool lineCleared[3] = {game.anyLineWon, game.line2Won, game.line3Won};
  for (std::size_t i = 0; i < 3; ++i) {
    if (!lineCleared[i]) continue;
    // Seven blanks match the length of the odds text that ShowPaylineWin writes at column 2.
    DoorWrite(std::string(7, ' '),
              {.fg = kBlack, .bg = kBlack, .row = kPaylineRows[i], .col = 2, .newLine = true});
    for (int col : kPaylineMarkColumns) {
      DoorWrite(
          std::string(kMark),
          {.fg = kDarkGrey, .bg = kWhite, .row = kPaylineRows[i], .col = col, .newLine = true});
    }
  }
  if (game.jackpotWon) {
    for (int row : kHeaderMarkRows) {
      for (int col : kHeaderMarkColumns) {
        DoorWrite(std::string(kMark),
                  {.fg = kDarkGrey, .bg = kWhite, .row = row, .col = col, .newLine = true});
      }
    }
  }
}

void ShowJackpotDisplay() {
  for (int row : kHeaderMarkRows) {
    for (int col : kHeaderMarkColumns) {
      DoorWrite(
          std::string(kMark),
          {.fg = kYellow, .bg = kWhite, .blink = true, .row = row, .col = col, .newLine = true});
    }
  }
  for (int row : kPaylineRows) {
    for (int col : kPaylineMarkColumns) {
      DoorWrite(
          std::string(kMark),
          {.fg = kYellow, .bg = kWhite, .blink = true, .row = row, .col = col, .newLine = true});
    }
  }
  // The pause comes after all the marks are written, and ShowPaylineResult goes on only when it is
  // over.
  DoorDelay(5);
}

void ShowMessage(GameMessage message) {
  const MessageText& m = MessageFor(message);
  DoorWrite(std::string(m.text),
            {.fg = m.fg, .bg = m.bg, .bell = m.bell, .row = m.row, .col = m.col, .newLine = true});
}

// Must be given the same message that was shown. BetAboveJackpot fills columns 10 to 73, while
// blanking BetAboveBank clears only 18 to 65 and would leave both ends standing. The bell is left
// out, so clearing makes no sound.
void BlankMessage(GameMessage message) {
  const MessageText& m = MessageFor(message);
  DoorWrite(std::string(m.text.size(), ' '),
            {.fg = m.fg, .bg = m.bg, .row = m.row, .col = m.col, .newLine = true});
}

}  // namespace ct
