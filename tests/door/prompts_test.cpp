// SPDX-License-Identifier: MIT
// The two standard pauses: where they show, which keys end them, what they leave behind.
#include "door/prompts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "bbs/door_session.h"
#include "door/output.h"
#include "remote_caller.h"
#include "support/visit.h"

namespace ct::test {
namespace {

// Runs the two pause prompts against scripted keys and checks the screen during and after each
// one. Start prepares the caller, a test then queues its checks and keys on the Visit, and RunCode
// runs the prompt, which consumes them in that order. Everything must therefore be queued before
// RunCode is called. The results are read from the screens, the bytes on the line and the shared
// session.
const std::string kUp("\0H", 2);
// The length is given because the text begins with a zero byte, where a plain C string would end.
const std::string kF1("\0;", 2);

// A caller whose screen has text on the prompt row, the cursor at 10,5.
void Start(Visit& v, bool ansi = true) {
  StartCallerRun(v, {.ansi = ansi});
  // Text already on the prompt's row shows whether the row is really cleared.
  DoorWrite("left on row 23", {.fg = 14, .row = 23, .col = 1});
  // An empty write sends no text but still moves the cursor.
  DoorWrite("", {.row = 10, .col = 5});
  v.fake.lineImpl.received.clear();
}

TEST(DoorPressEnter, AnsiPromptOnRow23IsClearedBeforeAndAfter) {
  Visit v;
  Start(v);
  std::string during;
  bool blinking = false;
  // The prompt starts at column 26, so 34 and 38 are the first and last letters of ENTER and 33 is
  // the bracket before it.
  v.Check([&] {
    during = v.CallerLine(23);
    blinking = v.CallerCell(23, 34).blink() && v.CallerCell(23, 34).fg() == 15 &&
               v.LocalCell(23, 38).blink() && !v.CallerCell(23, 33).blink() &&
               v.CallerCell(23, 33).fg() == 12;
  });
  v.Caller("abc\r");
  // RunCode gives -1 when the code returns normally; a visit that ends inside it gives a different
  // value.
  EXPECT_EQ(v.RunCode(DoorPressEnter), -1);
  EXPECT_EQ(during, std::string(25, ' ') + " Press (ENTER) to Continue");
  EXPECT_TRUE(blinking);
  EXPECT_EQ(v.CallerLine(23), "");
  EXPECT_EQ(v.LocalLine(23), "");
  EXPECT_EQ(session.run.cursorRow, 10);
  EXPECT_EQ(session.run.cursorCol, 5);
  EXPECT_EQ(session.run.skipInputNewLine, 0);
  // The typed keys were swallowed, not shown.
  EXPECT_EQ(RowWith(v.callerScreen(), "abc"), 0);
}

TEST(DoorPressEnter, OnlyEnterEndsItAndKeysPast80RingTheBell) {
  Visit v;
  Start(v);
  v.Caller(std::string(85, 'k')).Sysop(kF1).Caller("e").Caller("\r");
  EXPECT_EQ(v.RunCode(DoorPressEnter), -1);
  // The first 80 keys are taken silently. The last five of the 85 and the "e" each ring, which
  // makes six; the sysop's F1 does not count.
  EXPECT_EQ(std::count(v.fake.lineImpl.received.begin(), v.fake.lineImpl.received.end(), '\a'), 6);
}

// From row 23 the old text is first moved up to row 22, so the prompt does not overwrite it.
// Column 15 is not restored: the cursor ends at 23,1.
TEST(DoorPressEnter, OnTheLastRowTheScreenMovesUpFirst) {
  Visit v;
  Start(v);
  DoorWrite("", {.row = 23, .col = 15});
  v.fake.lineImpl.received.clear();
  v.Caller("\r");
  EXPECT_EQ(v.RunCode(DoorPressEnter), -1);
  EXPECT_EQ(v.fake.lineImpl.received.substr(0, 4), "\r\n\r\n");
  EXPECT_EQ(RowWith(v.localScreen(), "left on row 23"), 22);
  EXPECT_EQ(v.LocalLine(23), "");
  EXPECT_EQ(session.run.cursorRow, 23);
  EXPECT_EQ(session.run.cursorCol, 1);
}

TEST(DoorPressEnter, PlainTerminalGetsThePaddedPromptAfterALineFeed) {
  for (const int row : {10, 23}) {
    Visit v;
    Start(v, false);
    session.run.cursorRow = static_cast<std::int16_t>(row);
    v.Caller("x\r");
    EXPECT_EQ(v.RunCode(DoorPressEnter), -1);
    const std::string feed = row == 23 ? "\r\n\r\n" : "\r\n";
    // The whole output is compared, so this also shows that "x" is not echoed and that nothing is
    // sent to clear the prompt.
    EXPECT_EQ(v.fake.lineImpl.received, feed + std::string(27, ' ') + " Press (ENTER) to Continue ")
        << row;
  }
}

// Any single key from the caller ends the pause and is kept in lastInput with its case unchanged;
// ENTER leaves it empty. Extended keys from the sysop are passed over.
TEST(DoorPressEnterOrExit, OneKeyAnswersAndSysopKeysDoNot) {
  const struct {
    const char* what;
    std::string sysop;
    std::string caller;
    std::string answer;
  } cases[] = {
      {"lower-case e", "", "e", "e"},
      {"another key", "", "Q", "Q"},
      {"ENTER", "", "\r", ""},
      {"a function key first", kF1, "Q", "Q"},
      {"a sysop key first", kUp, "n", "n"},
  };
  for (const auto& c : cases) {
    Visit v;
    Start(v);
    std::string during;
    v.Check([&] { during = v.CallerLine(23); });
    if (!c.sysop.empty()) v.Sysop(c.sysop);
    v.Caller(c.caller);
    EXPECT_EQ(v.RunCode(DoorPressEnterOrExit), -1) << c.what;
    EXPECT_EQ(session.run.lastInput, c.answer) << c.what;
    // The prompt is 42 characters wide and centred from column 19, hence 18 blanks before its own
    // leading one.
    EXPECT_EQ(during, std::string(18, ' ') + " Press (ENTER) to Continue or (E) to Exit") << c.what;
    EXPECT_EQ(v.CallerLine(23), "") << c.what;
    EXPECT_EQ(session.run.cursorRow, 10) << c.what;
    EXPECT_EQ(session.run.cursorCol, 5) << c.what;
  }
}

TEST(DoorPressEnterOrExit, PlainTerminalGetsThePaddedPromptOnItsOwnLine) {
  Visit v;
  Start(v, false);
  v.Caller("E");
  EXPECT_EQ(v.RunCode(DoorPressEnterOrExit), -1);
  EXPECT_EQ(session.run.lastInput, "E");
  EXPECT_EQ(v.fake.lineImpl.received,
            "\r\n" + std::string(20, ' ') + "Press (ENTER) to Continue or (E) to Exit\r\n");
  // One line feed before the prompt and one after it take the row from 10 to 12.
  EXPECT_EQ(session.run.cursorRow, 12);
}

}  // namespace
}  // namespace ct::test
