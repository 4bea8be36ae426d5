// SPDX-License-Identifier: MIT
// Door output: the colour strings, DoorWrite's bytes, the markup, line feeds, clearing, repaint.
#include "door/output.h"

#include <gtest/gtest.h>

#include <string>

#include "bbs/door_session.h"
#include "door/status_bar.h"
#include "remote_caller.h"
#include "support/visit.h"

namespace ct::test {
namespace {

// Runs the door's output functions against a fake caller and checks what reaches each side. A test
// builds a Visit, puts the shared global session into a known state through StartAt, calls an
// output function, and then compares three things: the raw bytes on the fake line, the cursor kept
// in session.run, and the modelled caller and local screens. Byte comparisons are exact, so the
// order of position, colour, text and reset sequences is part of what is fixed here. Session
// fields such as graphicsOn or localMode must be changed after StartAt, because starting the run
// sets up the state that they adjust.
const std::string E = "\x1b";
const std::string kReset = E + "[0m";

// A caller on an open line with the cursor at 5,7 and nothing sent yet.
void StartAt(Visit& v, bool ansi = true, bool graphics = true) {
  StartCallerRun(v, {.ansi = ansi});
  // On is stored as -1, not 1, and off as 0.
  session.bbs.graphicsOn = graphics ? -1 : 0;
  session.run.cursorRow = 5;
  session.run.cursorCol = 7;
  // Dropping whatever the start of the run sent lets a test compare the whole received string with
  // its own call's bytes.
  v.fake.lineImpl.received.clear();
}

// Foregrounds 8 to 15 are the dark colour eight lower with a leading 1 for bold, so 12 gives 1;31
// where 4 gives 0;31. The two parts fall back separately: a foreground outside 0 to 15 becomes
// bright white, and a background outside 0 to 7 becomes black. That is why 7 on 8 keeps its 0;37
// and loses only the background.
TEST(DoorAnsiColor, EveryColourAndTheFallbacks) {
  Visit v;
  StartAt(v);
  const struct {
    int fg, bg;
    const char* fgPart;
    const char* bgPart;
  } cases[] = {
      {0, 0, "[0;30;", "40m"},  {1, 1, "[0;34;", "44m"},  {2, 2, "[0;32;", "42m"},
      {3, 3, "[0;36;", "46m"},  {4, 4, "[0;31;", "41m"},  {5, 5, "[0;35;", "45m"},
      {6, 6, "[0;33;", "43m"},  {7, 7, "[0;37;", "47m"},  {8, 0, "[1;30;", "40m"},
      {9, 0, "[1;34;", "40m"},  {10, 0, "[1;32;", "40m"}, {11, 0, "[1;36;", "40m"},
      {12, 0, "[1;31;", "40m"}, {13, 0, "[1;35;", "40m"}, {14, 1, "[1;33;", "44m"},
      {15, 0, "[1;37;", "40m"}, {16, 9, "[1;37;", "40m"}, {-1, -1, "[1;37;", "40m"},
      {7, 8, "[0;37;", "40m"},
  };
  for (const auto& c : cases) {
    std::string fgPart, bgPart;
    DoorAnsiColor(c.fg, c.bg, fgPart, bgPart);
    EXPECT_EQ(fgPart, E + c.fgPart) << c.fg;
    EXPECT_EQ(bgPart, c.bgPart) << c.bg;
  }

  // With graphics off the colours asked for are ignored: 4 on 2 would be 0;31;42, yet the fixed
  // bright white on black comes back.
  session.bbs.graphicsOn = 0;
  std::string fgPart, bgPart;
  DoorAnsiColor(4, 2, fgPart, bgPart);
  EXPECT_EQ(fgPart + bgPart, E + "[1;37;40m");
}

// One row of the DoorWrite table. The options are plain ints to keep the rows short, and the loop
// turns them into the real option types. Row 0 or column 0 means the current cursor position, and
// caseMode is 1 for upper, -1 for lower and 0 for unchanged.
struct WriteCase {
  const char* what;
  std::string text;
  int fg, bg, blink, bell, row, col, centre, caseMode, markup;
  std::string expected;  // what the caller receives
  // The start column plus the visible length, held at 80: "Hi" from column 10 ends at 12, while
  // twenty characters from column 70 stop at 80.
  int endCol;            // the runtime cursor afterwards (the row is the written one)
};

// Centring starts at (80 - visible length) / 2, rounded down and at least 1: 27 characters give
// column 26, 42 give 19, and 79 or 80 give 1. Text of 81 is not centred and keeps the column it
// was given.
TEST(DoorWrite, SendsOneByteStringPerItem) {
  // A markup span closes the running colour with a reset, sends its own colour, text and reset,
  // then reopens the call's colour, so a span at the very start leaves an empty run before it. A *
  // before the marker selects the dark shade and a % makes it blink. Dark blinking text puts 5 in
  // place of the leading 0; bright blinking text sends the bold sequence first and the 5 sequence
  // after it without a reset, so bold survives. In "{2}}3}" only the middle }} forms a pair,
  // empty, and the outer markers stay as text.
  const WriteCase cases[] = {
      {"at a place", "Hi", 14, 1, 0, 0, 4, 10, 0, 0, 0, E + "[4;10f" + E + "[1;33;44mHi" + kReset,
       12},
      {"at the cursor", "abc", 7, 0, 0, 0, 0, 0, 0, 0, 0, E + "[5;7f" + E + "[0;37;40mabc" + kReset,
       10},
      {"row clamped", "x", 7, 0, 0, 0, 30, 95, 0, 0, 0, E + "[23;80f" + E + "[0;37;40mx" + kReset,
       80},
      {"column stops at 80", std::string(20, 'z'), 7, 0, 0, 0, 1, 70, 0, 0, 0,
       E + "[1;70f" + E + "[0;37;40m" + std::string(20, 'z') + kReset, 80},
      {"dark colour blinks", "b", 3, 0, 1, 0, 2, 1, 0, 0, 0,
       E + "[2;1f" + E + "[5;36;40mb" + kReset, 2},
      {"bright colour blinks and stays bold", "b", 12, 0, 1, 0, 2, 1, 0, 0, 0,
       E + "[2;1f" + E + "[1;31;40m" + E + "[5;31;40mb" + kReset, 2},
      {"bell goes to the caller", "!", 15, 0, 0, 1, 3, 3, 0, 0, 0,
       E + "[3;3f" + E + "[1;37;40m!" + kReset + "\a", 4},
      {"empty text still positions", "", 15, 0, 0, 0, 9, 9, 0, 0, 0,
       E + "[9;9f" + E + "[1;37;40m" + kReset, 9},
      {"out of range colours", "w", 16, 9, 0, 0, 1, 1, 0, 0, 0,
       E + "[1;1f" + E + "[1;37;40mw" + kReset, 2},
      {"upper case", "aBc", 7, 0, 0, 0, 1, 1, 0, 1, 0, E + "[1;1f" + E + "[0;37;40mABC" + kReset,
       4},
      {"lower case", "aBc", 7, 0, 0, 0, 1, 1, 0, -1, 0, E + "[1;1f" + E + "[0;37;40mabc" + kReset,
       4},
      {"centred", std::string(27, 'c'), 7, 0, 0, 0, 2, 5, 1, 0, 0,
       E + "[2;26f" + E + "[0;37;40m" + std::string(27, 'c') + kReset, 53},
      {"centred, 79 wide", std::string(79, 'c'), 7, 0, 0, 0, 2, 5, 1, 0, 0,
       E + "[2;1f" + E + "[0;37;40m" + std::string(79, 'c') + kReset, 80},
      {"centred, 80 wide", std::string(80, 'c'), 7, 0, 0, 0, 2, 5, 1, 0, 0,
       E + "[2;1f" + E + "[0;37;40m" + std::string(80, 'c') + kReset, 80},
      {"too wide to centre", std::string(81, 'c'), 7, 0, 0, 0, 2, 5, 1, 0, 0,
       E + "[2;5f" + E + "[0;37;40m" + std::string(81, 'c') + kReset, 80},
      {"Press ENTER prompt", " Press (%}ENTER}) to Continue ", 12, 0, 0, 0, 23, 0, 1, 0, 1,
       E + "[23;26f" + E + "[1;31;40m Press (" + kReset + E + "[1;37;40m" + E + "[5;37;40mENTER" +
           kReset + E + "[1;31;40m) to Continue " + kReset,
       53},
      {"Press ENTER or E prompt", " Press (%}ENTER}) to Continue or (%}E}) to Exit ", 12, 0, 0, 0,
       23, 0, 1, 0, 1,
       E + "[23;19f" + E + "[1;31;40m Press (" + kReset + E + "[1;37;40m" + E + "[5;37;40mENTER" +
           kReset + E + "[1;31;40m) to Continue or (" + kReset + E + "[1;37;40m" + E +
           "[5;37;40mE" + kReset + E + "[1;31;40m) to Exit " + kReset,
       61},
      {"bright and dark spans", "@a@*@b@", 7, 1, 0, 0, 1, 1, 0, 0, 1,
       E + "[1;1f" + E + "[0;37;44m" + kReset + E + "[1;36;44ma" + kReset + E + "[0;37;44m" +
           kReset + E + "[0;36;44mb" + kReset + E + "[0;37;44m" + kReset,
       3},
      {"dark blinking span", "x%*^y^z", 7, 0, 0, 0, 1, 1, 0, 0, 1,
       E + "[1;1f" + E + "[0;37;40mx" + kReset + E + "[5;31;40my" + kReset + E + "[0;37;40mz" +
           kReset,
       4},
      {"the call's blink resumes after a span", "a~b~c", 2, 0, 1, 0, 1, 1, 0, 0, 1,
       E + "[1;1f" + E + "[5;32;40ma" + kReset + E + "[1;34;40mb" + kReset + E + "[5;32;40mc" +
           kReset,
       4},
      {"every marker", "|1|{2{}3}`4`", 0, 0, 0, 0, 1, 1, 0, 0, 1,
       E + "[1;1f" + E + "[0;30;40m" + kReset + E + "[1;35;40m1" + kReset + E + "[0;30;40m" +
           kReset + E + "[1;33;40m2" + kReset + E + "[0;30;40m" + kReset + E + "[1;37;40m3" +
           kReset + E + "[0;30;40m" + kReset + E + "[1;32;40m4" + kReset + E + "[0;30;40m" + kReset,
       5},
      {"a marker without a partner is text", "{2}}3}", 7, 0, 0, 0, 1, 1, 0, 0, 1,
       E + "[1;1f" + E + "[0;37;40m{2" + kReset + E + "[1;37;40m" + kReset + E + "[0;37;40m3}" +
           kReset,
       5},
      {"a lone marker and stray prefixes are text", "50% *off* @home", 7, 0, 0, 0, 1, 1, 0, 0, 1,
       E + "[1;1f" + E + "[0;37;40m50% *off* @home" + kReset, 16},
      {"markup off leaves the markers", "@a@", 7, 0, 0, 0, 1, 1, 0, 0, 0,
       E + "[1;1f" + E + "[0;37;40m@a@" + kReset, 4},
  };
  for (const WriteCase& c : cases) {
    // Each case gets its own Visit, so no text left by an earlier case can upset the comparison of
    // all the local rows below.
    Visit v;
    StartAt(v);
    const TextCase textCase = c.caseMode == 1    ? TextCase::Upper
                              : c.caseMode == -1 ? TextCase::Lower
                                                 : TextCase::AsGiven;
    DoorWrite(c.text, {.fg = c.fg,
                       .bg = c.bg,
                       .blink = c.blink != 0,
                       .bell = c.bell != 0,
                       .row = c.row,
                       .col = c.col,
                       .centre = c.centre == 1 ? Centring::Centred : Centring::AtColumn,
                       .caseMode = textCase,
                       .markup = c.markup != 0});
    EXPECT_EQ(v.fake.lineImpl.received, c.expected) << c.what;
    EXPECT_EQ(session.run.cursorCol, c.endCol) << c.what;
    // The local screen gets the same bytes, the bell apart.
    std::string local = c.expected;
    // The bell is the last byte of the expected string, after the closing reset, so dropping one
    // character is enough.
    if (c.bell != 0) local.pop_back();
    // The local side has no byte record to compare here, so the expected bytes are played into a
    // separate screen model and the row texts must agree. Rows 1 to 23 are the door's; row 24
    // belongs to the status bar.
    ScreenModel mirror;
    mirror.Feed(local);
    for (int row = 1; row <= 23; ++row) {
      EXPECT_EQ(v.LocalRow(row), mirror.RowText(row)) << c.what << " row " << row;
    }
  }
}

TEST(DoorWrite, ConsecutiveWritesAtTheCursorContinueOneLine) {
  Visit v;
  StartAt(v);
  DoorWrite("Bank: ", {.fg = 14, .row = 6, .col = 1});
  // No place and no colour are given, so this write starts where the first one stopped, at column
  // 7, in the default colour 15.
  DoorWrite("$100");
  EXPECT_EQ(v.CallerLine(6), "Bank: $100");
  EXPECT_EQ(v.LocalLine(6), "Bank: $100");
  EXPECT_EQ(v.CallerCell(6, 1).fg(), 14);
  EXPECT_EQ(v.CallerCell(6, 7).fg(), 15);
  // Six characters from column 1 lead to column 7, and four more lead to 11.
  EXPECT_EQ(session.run.cursorCol, 11);
}

TEST(DoorWrite, CentredMarkupCountsOnlyTheVisibleText) {
  Visit v;
  StartAt(v);
  DoorWrite(" Press (%}ENTER}) to Continue ",
            {.fg = 12, .row = 23, .centre = Centring::Centred, .markup = true});
  // The prompt is written with a trailing blank, which CallerLine does not return.
  EXPECT_EQ(v.CallerLine(23), std::string(25, ' ') + " Press (ENTER) to Continue");
  // The 27 visible characters start at column 26, and " Press (" takes eight of them, so ENTER
  // fills columns 34 to 38. Counting the markers as text would shift the whole prompt left.
  for (int col = 26 + 8; col < 26 + 13; ++col) {
    EXPECT_EQ(v.CallerCell(23, col).fg(), 15) << col;
    EXPECT_TRUE(v.CallerCell(23, col).blink()) << col;
    EXPECT_EQ(v.LocalCell(23, col).attr, v.CallerCell(23, col).attr) << col;
  }
  // Column 32 is the blank just before the bracket, still in the call's own colour and not
  // blinking.
  EXPECT_EQ(v.CallerCell(23, 32).fg(), 12);
  EXPECT_FALSE(v.CallerCell(23, 32).blink());
}

// The terminal still understands ANSI, so the position and the final reset are sent. The markers
// are removed, but neither their colours nor the blink produce a sequence.
TEST(DoorWrite, GraphicsOffSendsNoColour) {
  Visit v;
  StartAt(v, true, false);
  DoorWrite("Win @big@", {.fg = 14, .bg = 1, .blink = true, .row = 3, .col = 4, .markup = true});
  EXPECT_EQ(v.fake.lineImpl.received, E + "[3;4fWin big" + kReset);
}

// Without ANSI the caller gets no position, colour or reset, only the visible text and the bell.
// The runtime cursor still follows the local placement: 17 characters from column 30 end at 47.
TEST(DoorWrite, PlainTerminalGetsTheTextAloneWhileTheLocalScreenIsPositioned) {
  Visit v;
  StartAt(v, false, false);
  DoorWrite("Press (%}ENTER}) now", {.fg = 12, .bell = true, .row = 12, .col = 30, .markup = true});
  EXPECT_EQ(v.fake.lineImpl.received, "Press (ENTER) now\a");
  EXPECT_EQ(v.LocalLine(12), std::string(29, ' ') + "Press (ENTER) now");
  EXPECT_EQ(session.run.cursorCol, 47);
}

// The two switches are independent: localMode silences the line, bell included, and displayOn at 0
// leaves the local screen untouched while the caller is still served.
TEST(DoorWrite, LocalModeSendsNothingAndADarkLocalScreenIsLeftAlone) {
  {
    Visit v;
    StartAt(v);
    session.bbs.localMode = 1;
    DoorWrite("local", {.bell = true, .row = 2, .col = 2});
    EXPECT_EQ(v.fake.lineImpl.received, "");
    EXPECT_EQ(v.LocalLine(2), " local");
  }
  {
    Visit v;
    StartAt(v);
    session.bbs.displayOn = 0;
    DoorWrite("remote", {.row = 2, .col = 2});
    EXPECT_EQ(v.CallerLine(2), " remote");
    EXPECT_EQ(v.LocalLine(2), "");
  }
}

// Only a marker with a *, a %, or both in front of it is removed, together with its prefix; bare
// markers and bare prefixes stay. The start is a 1-based position, so from 3 the leading "*@" of
// "*@a*@" is kept and the later one goes. A repeated identical code is removed once, which is why
// "*^*^" leaves "*^", while "*}" and "%}" count as different codes and both go.
TEST(DoorStripMarkup, RemovesThePrefixedOpeningCodes) {
  const struct {
    const char* in;
    int start;
    const char* out;
  } cases[] = {
      {"a*@b", 1, "ab"},     {"a%@b", 1, "ab"},   {"a%*@b", 1, "ab"}, {"a*%@b", 1, "ab"},
      {"*}x %}y", 1, "x y"}, {"*x%y", 1, "*x%y"}, {"@a@", 1, "@a@"},  {"*@a*@", 3, "*@a"},
      {"%*`z*%~", 1, "z"},   {"*^*^", 1, "*^"},   {"", 1, ""},        {"*|", 0, ""},
  };
  for (const auto& c : cases) {
    // The function edits its argument in place, so each case works on its own copy.
    std::string text = c.in;
    DoorStripMarkup(text, c.start);
    EXPECT_EQ(text, c.out) << c.in;
  }
}

TEST(DoorNewLine, MovesDownAndKeepsTheCursorInTheDoorsRows) {
  Visit v;
  StartAt(v);
  // A count of zero sends nothing and leaves even the column alone, whereas a real move ends in
  // column 1.
  DoorNewLine(0);
  EXPECT_EQ(v.fake.lineImpl.received, "");
  EXPECT_EQ(session.run.cursorCol, 7);

  session.run.cursorRow = 22;
  // Three lines down from row 22 would pass row 23, so the cursor stops there and one line feed
  // more than asked is sent, four in all. From row 4 the two asked for are enough.
  DoorNewLine(3);
  EXPECT_EQ(v.fake.lineImpl.received, "\r\n\r\n\r\n\r\n");
  EXPECT_EQ(session.run.cursorRow, 23);
  EXPECT_EQ(session.run.cursorCol, 1);

  v.fake.lineImpl.received.clear();
  session.run.cursorRow = 4;
  DoorNewLine(2);
  EXPECT_EQ(v.fake.lineImpl.received, "\r\n\r\n");
  EXPECT_EQ(session.run.cursorRow, 6);
}

TEST(DoorNewLine, ScrollsTheLocalDoorRowsOnly) {
  Visit v;
  StartAt(v);
  session.bbs.nodeNumber = 1;
  // The bar has to be on row 24 before anything scrolls, or the last check would have nothing to
  // find.
  DoorStatusLine();
  DoorWrite("top", {.row = 1, .col = 1});
  // The new line after a write on row 23 moves the door's rows up by one: "bottom" ends on row 22
  // and "top" leaves the screen.
  DoorWrite("bottom", {.row = 23, .col = 1, .newLine = true});
  EXPECT_EQ(v.LocalLine(22), "bottom");
  EXPECT_EQ(v.LocalLine(1), "");
  EXPECT_EQ(v.LocalLine(24).substr(0, 2), "1 ");  // the status bar stays
}

// Backgrounds 0 to 31 are reduced modulo 8, so 12 gives 4 and 31 gives 7; values outside that
// range, such as 32 and -3, give 0. The reduced value is also the return value.
TEST(DoorClearScreen, ReducesTheBackgroundAndClearsBothSides) {
  const struct {
    int bg, reduced;
  } cases[] = {{0, 0}, {4, 4}, {12, 4}, {17, 1}, {31, 7}, {32, 0}, {-3, 0}};
  for (const auto& c : cases) {
    Visit v;
    StartAt(v);
    EXPECT_EQ(DoorClearScreen(c.bg), c.reduced) << c.bg;
    // The string maps a door colour to its ANSI digit, since the two number colours differently.
    // For 4 the character is '1', so 40 + '1' - '0' makes 41.
    const std::string sgr = std::to_string(40 + "04261537"[c.reduced] - '0') + "m";
    // The colour goes out before the erase, because the erased cells take the background in force
    // at that moment.
    EXPECT_EQ(v.fake.lineImpl.received, E + "[1;37;" + sgr + E + "[2J") << c.bg;
    EXPECT_EQ(session.run.cursorRow, 1);
    EXPECT_EQ(session.run.cursorCol, 1);
    EXPECT_EQ(v.CallerCell(10, 10).bg(), c.reduced);
    EXPECT_EQ(v.LocalCell(10, 10).bg(), c.reduced);
  }
}

TEST(DoorClearScreen, PlainTerminalGetsAFormFeedAndTheStatusBarIsRedrawn) {
  Visit v;
  StartAt(v, false, false);
  session.bbs.nodeNumber = 7;
  DoorWrite("old", {.row = 3, .col = 3});
  // Writing "old" sent bytes too; they must go before the exact comparison with a lone form feed.
  v.fake.lineImpl.received.clear();
  DoorClearScreen(0);
  EXPECT_EQ(v.fake.lineImpl.received, "\f");
  EXPECT_EQ(v.LocalLine(3), "");
  EXPECT_EQ(v.LocalRow(24).substr(0, 2), "7 ");
  // The high digit is the background and the low one the foreground, so this is colour 14 on 4.
  EXPECT_EQ(v.LocalCell(24, 1).attr, 0x4E);
}

TEST(DoorClearToEol, ErasesTheRestOfTheRowAndKeepsTheCursor) {
  Visit v;
  StartAt(v);
  DoorWrite(std::string(80, '#'), {.row = 23, .col = 1});
  DoorWrite(std::string(80, '#'), {.row = 22, .col = 1});
  // Setting the fields directly moves only the runtime cursor, which is the place DoorClearToEol
  // has to return to.
  session.run.cursorRow = 4;
  session.run.cursorCol = 9;
  v.fake.lineImpl.received.clear();
  DoorClearToEol(23, 11, 1);
  // The positioning write ends in a reset, which would make the erase use the default background,
  // so the colour is sent again just before the erase sequence. The last part goes back to 4,9.
  EXPECT_EQ(v.fake.lineImpl.received, E + "[23;11f" + E + "[1;37;44m" + kReset + E + "[1;37;44m" +
                                          E + "[0K" + E + "[4;9f" + E + "[1;37;44m" + kReset);
  EXPECT_EQ(session.run.cursorRow, 4);
  EXPECT_EQ(session.run.cursorCol, 9);
  for (const ScreenModel* screen : {&v.callerScreen(), &v.localScreen()}) {
    EXPECT_EQ(screen->RowText(23), std::string(10, '#') + std::string(70, ' '));
    EXPECT_EQ(screen->At(23, 40).bg(), 1);
    EXPECT_EQ(screen->RowText(22), std::string(80, '#'));  // nothing scrolled
  }
  // The session fields alone would not show it if the real screen cursor had been left on row 23.
  EXPECT_EQ(v.localScreen().CursorRow(), 4);
  EXPECT_EQ(v.localScreen().CursorCol(), 9);
}

// Zero does not stand for the cursor here as it does in DoorWrite: a row outside 1 to 23 or a
// column outside 1 to 80 makes the call send nothing.
TEST(DoorClearToEol, OutsideTheDoorsRowsDoesNothing) {
  for (const auto& [row, col] : {std::pair{24, 1}, {0, 5}, {5, 0}, {5, 81}}) {
    Visit v;
    StartAt(v);
    DoorClearToEol(row, col, 0);
    EXPECT_EQ(v.fake.lineImpl.received, "") << row << "," << col;
  }
}

TEST(DoorScreenImage, RepaintShowsTheSavedScreenOnBothSides) {
  Visit v;
  StartAt(v);
  DoorClearScreen(0);
  DoorWrite("Jackpot", {.fg = 14, .bg = 1, .row = 1, .col = 1});
  DoorWrite("*", {.fg = 12, .blink = true, .row = 1, .col = 80});
  DoorWrite("Bank: ", {.row = 12, .col = 30});
  DoorWrite("$100,000", {.fg = 10, .bg = 7});
  // Bytes above 0x7F in the last three cells of row 23 check that they come through unchanged and
  // that filling the corner does not scroll.
  DoorWrite("\xC9\xCD\xBB", {.fg = 11, .row = 23, .col = 78});
  ScreenImage image{};
  DoorSaveScreen(image);
  // A cell holds the attribute in its high byte and the character in its low byte. 0x1E is colour
  // 14 on 1; in 0x8C below, the top bit is blink and the rest is colour 12.
  EXPECT_EQ(image[0], 0x1E00 | 'J');
  EXPECT_EQ(image[79], 0x8C00 | '*');

  // The screen must differ from the image before the restore, or a restore that did nothing would
  // pass.
  DoorClearScreen(0);
  DoorWrite("chat text", {.fg = 10, .row = 5, .col = 1});
  DoorRestoreScreen(image);

  for (int row = 1; row <= 23; ++row) {
    for (int col = 1; col <= 80; ++col) {
      // Cells run row by row from index 0, so row 1, column 80 is index 79 and row 2 starts at 80.
      const auto saved = image[static_cast<std::size_t>((row - 1) * 80 + col - 1)];
      // ASSERT ends the test at the first wrong cell instead of reporting up to 1,840 of them.
      ASSERT_EQ(v.LocalCell(row, col).ch, saved & 0xFF) << row << "," << col;
      ASSERT_EQ(v.LocalCell(row, col).attr, saved >> 8) << row << "," << col;
      ASSERT_EQ(v.CallerCell(row, col).ch, saved & 0xFF) << row << "," << col;
      ASSERT_EQ(v.CallerCell(row, col).attr, saved >> 8) << row << "," << col;
    }
  }
  // One write per colour change, not one per cell.
  EXPECT_LT(v.fake.lineImpl.received.size(), 5000u);
}

TEST(DoorDelay, WaitsEighteenTicksASecondOnTheClock) {
  for (int seconds : {0, 1, 3}) {
    Visit v;
    StartAt(v);
    const std::int64_t before = v.fake.clockImpl.MonotonicMs();
    DoorDelay(seconds);
    const std::int64_t spent = v.fake.clockImpl.MonotonicMs() - before;
    // A tick is about 54.9 ms, so three seconds are 54 ticks; the bounds come to 2,904 and 3,030
    // ms, leaving roughly one tick of slack at each end.
    EXPECT_GE(spent, seconds * 18 * 549 / 10 - 60) << seconds;
    EXPECT_LE(spent, seconds * 18 * 550 / 10 + 60) << seconds;
  }
}

// The delay must be one sleep for its full length, not a loop of short ones, in local mode as well
// as with a caller.
TEST(DoorDelay, SleepsInOneWaitToItsEnd) {
  for (const int local : {0, 1}) {
    Visit v;
    StartAt(v);
    session.bbs.localMode = static_cast<std::int16_t>(local);
    const int before = v.fake.clockImpl.sleeps;
    DoorDelay(3);
    EXPECT_EQ(v.fake.clockImpl.sleeps - before, 1) << "local " << local;
  }
}

TEST(DoorDelay, ACallerWhoHangsUpEndsTheDelayAndTheVisit) {
  Visit v;
  StartCallerRun(v);
  v.fake.lineImpl.carrier = false;
  const std::int64_t before = v.fake.clockImpl.MonotonicMs();
  // The visit ends by an exception, so code after a delay does not run once the caller is gone.
  // Catching it here lets the clock and the lost-carrier flag be checked afterwards.
  EXPECT_THROW(DoorDelay(5), RunEnded);
  EXPECT_LE(v.fake.clockImpl.MonotonicMs() - before, 5000);
  EXPECT_NE(session.run.carrierLost, 0);
}

TEST(DoorSend, EachSideOnlyWhenItIsThere) {
  Visit v;
  StartAt(v);
  DoorSendRemote("to caller");
  DoorSendLocal("\x1b[2;1Hto sysop");
  EXPECT_EQ(v.fake.lineImpl.received, "to caller");
  EXPECT_EQ(v.LocalLine(2), "to sysop");
  // With both switches turned, the received text must stay exactly as it was, as it is not cleared
  // in between.
  session.bbs.localMode = 1;
  session.bbs.displayOn = 0;
  DoorSendRemote("more");
  DoorSendLocal("\x1b[3;1Hmore");
  EXPECT_EQ(v.fake.lineImpl.received, "to caller");
  EXPECT_EQ(v.LocalLine(3), "");
}

}  // namespace
}  // namespace ct::test
