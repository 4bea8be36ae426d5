// SPDX-License-Identifier: MIT
// Ending a visit: the goodbye the caller receives, the write-back, the LOCAL run, the line.
#include "door/exit.h"

#include <gtest/gtest.h>

#include <string>

#include "bbs/command_line.h"
#include "bbs/door_session.h"
#include "remote_caller.h"
#include "support/visit.h"

namespace ct::test {
namespace {

const std::string kEsc = "\x1b";
// Stands in DOOR.SYS before the exit, so a changed file proves a write-back and an unchanged one
// proves there was none.
const std::string kSentinel = "left as it was\r\n";

// A caller run whose drop file is DOOR.SYS in the visit's directory.
void StartDoorSysRun(Visit& v, bool ansi) {
  v.WriteFile("DOOR.SYS", kSentinel);
  StartCallerRun(v, {.ansi = ansi, .kind = DropFileKind::DoorSys});
  session.startup.dropFilePath = "DOOR.SYS";
  session.bbs.commPortText = "COM1:";
  // The goodbye starts with a new line, so from row 5 its first text lands on row 6, the row the
  // ANSI test expects.
  session.run.cursorRow = 5;
  session.run.cursorCol = 1;
  // Dropped so that the tests can compare the received bytes with exactly what the exit sends.
  v.fake.lineImpl.received.clear();
}

TEST(DoorExit, GoodbyeInAnsiModeIsCentredWithTheNamesHighlighted) {
  Visit v;
  StartDoorSysRun(v, true);
  // A small "y" asks for the goodbye just as "Y" does. The 0 shows that DoorExit ended the run
  // itself; code that simply returns gives -1.
  EXPECT_EQ(v.RunCode([] { DoorExit("y"); }), 0);

  // The ANSI columns are the halves cut down, unlike the plain mode's rounding: 33 characters
  // leave 47, so 23.5 becomes column 23, and 35 leave 45, so 22.5 becomes column 22. The closing
  // blank goes to column 57, which is 22 + 35.
  const std::string expected =
      "\r\n" + kEsc + "[6;23f" + kEsc + "[1;33;40mThank you for using " + kEsc + "[0m" + kEsc +
      "[1;31;40mCherrytumbler" + kEsc + "[0m" + kEsc + "[1;33;40m" + kEsc + "[0m" + "\r\n" +
      "\r\n" + kEsc + "[8;22f" + kEsc + "[1;36;40mPlease wait while " + kEsc + "[0m" + kEsc +
      "[1;35;40mTest BBS" + kEsc + "[0m" + kEsc + "[1;36;40m reloads." + kEsc + "[0m" + kEsc +
      "[8;57f" + kEsc + "[1;37;40m " + kEsc + "[0m" + "\r\n";
  EXPECT_EQ(v.fake.lineImpl.received, expected);

  EXPECT_EQ(v.CallerLine(6), std::string(22, ' ') + "Thank you for using Cherrytumbler");
  // The text starts at column 23 and "Thank you for using " takes 20, so column 43 holds the first
  // letter of the name. Bright red is 31 with bold in ANSI but 12 as a screen colour.
  EXPECT_EQ(v.CallerCell(6, 43).fg(), 12);
  EXPECT_EQ(v.CallerCell(8, 40).fg(), 13);
  EXPECT_FALSE(v.fake.lineImpl.open);
  EXPECT_NE(v.ReadFile("DOOR.SYS"), kSentinel);
  // The caller's name must stand on a line of its own, between two line ends.
  EXPECT_NE(v.ReadFile("DOOR.SYS").find("\r\nJane Caller\r\n"), std::string::npos);
}

TEST(DoorExit, GoodbyeInPlainModeIsPaddedWithBlanks) {
  Visit v;
  StartDoorSysRun(v, false);
  EXPECT_EQ(v.RunCode([] { DoorExit("Y"); }), 0);
  // 33 visible characters leave 47 columns: 23.5 blanks, to the even 24;
  // 35 leave 45: 22.5, to the even 22.
  EXPECT_EQ(v.fake.lineImpl.received,
            "\r\n" + std::string(24, ' ') + "Thank you for using Cherrytumbler\r\n\r\n" +
                std::string(22, ' ') + "Please wait while Test BBS reloads. \r\n");
  EXPECT_FALSE(v.fake.lineImpl.open);
  EXPECT_NE(v.ReadFile("DOOR.SYS"), kSentinel);
}

TEST(DoorExit, PlainCentringRoundsHalvesToEvenAndCutsAt78) {
  // A name of 9 makes 29 characters and leaves 51: 25.5 goes up to the even 26. A name of 11
  // leaves 49: 24.5 goes down to the even 24. From 78 characters on, the blanks stay at 1.
  const struct {
    int nameLength;  // "Thank you for using " is 20 more
    int blanks;
  } cases[] = {{9, 26}, {10, 25}, {11, 24}, {12, 24}, {13, 24}, {15, 22}, {58, 1}, {70, 1}};
  for (const auto& c : cases) {
    Visit v;
    StartCallerRun(v, {.ansi = false});
    session.game.programName = std::string(static_cast<std::size_t>(c.nameLength), 'n');
    v.fake.lineImpl.received.clear();
    EXPECT_EQ(v.RunCode([] { DoorExit("Y"); }), 0);
    const std::string& got = v.fake.lineImpl.received;
    // The name is expected whole even at 70 characters: the cut at 78 limits the length used for
    // centring, not the text sent.
    const std::string line = "\r\n" + std::string(static_cast<std::size_t>(c.blanks), ' ') +
                             "Thank you for using " + session.game.programName + "\r\n";
    EXPECT_EQ(got.substr(0, line.size()), line) << c.nameLength;
  }
}

TEST(DoorExit, BbsNameIsTrimmedBeforeCentring) {
  Visit v;
  StartCallerRun(v, {.ansi = false});
  // With its five outer blanks counted, the line would be 41 long and get 20 blanks instead of 22.
  session.startup.bbsName = "   The Board  ";
  v.fake.lineImpl.received.clear();
  EXPECT_EQ(v.RunCode([] { DoorExit("Y"); }), 0);
  // "Please wait while The Board reloads." is 36 long: 22 blanks.
  EXPECT_NE(v.fake.lineImpl.received.find("\r\n" + std::string(22, ' ') +
                                          "Please wait while The Board reloads. \r\n"),
            std::string::npos);
}

TEST(DoorExit, WithoutYTheCallerGetsNoWordButTheDropFileIsWritten) {
  for (bool ansi : {true, false}) {
    Visit v;
    StartDoorSysRun(v, ansi);
    EXPECT_EQ(v.RunCode([] { DoorExit("N"); }), 0);
    EXPECT_EQ(v.fake.lineImpl.received, "") << ansi;
    EXPECT_FALSE(v.fake.lineImpl.open);
    // The sentinel has no such line, so finding the name also proves that the file was rewritten.
    EXPECT_NE(v.ReadFile("DOOR.SYS").find("\r\nJane Caller\r\n"), std::string::npos);
  }
}

TEST(DoorExit, LocalRunReturnsToDosAndLeavesTheDropFileAlone) {
  Visit v;
  StartDoorSysRun(v, true);
  // The helper set up a remote caller; these three settings turn the same run into a local one,
  // with the word in small letters among other arguments.
  session.startup.commandLine = "DOOR.CFG local /FD";
  session.bbs.localMode = 1;
  session.bbs.connectSpeedText = "LOCAL";
  EXPECT_EQ(v.RunCode([] { DoorExit("Y"); }), 0);
  const int row = RowWith(v.localScreen(), "Returning you to DOS");
  // RowWith gives 0 when the text is on no row. Stopping here also keeps the check of the row
  // above from reading row 0.
  ASSERT_GT(row, 1);
  EXPECT_EQ(v.LocalLine(row), "Returning you to DOS");
  EXPECT_EQ(v.LocalLine(row - 1), "");
  EXPECT_EQ(v.ReadFile("DOOR.SYS"), kSentinel);
  EXPECT_EQ(v.fake.lineImpl.received, "");
}

TEST(DoorExit, UnknownKindShowsTheSystemFileErrorAndStillEndsOrderly) {
  Visit v;
  // 42 stands for a kind the write-back does not know, which leads to the error screen.
  StartCallerRun(v, {.kind = static_cast<DropFileKind>(42)});
  const std::int64_t before = v.fake.clockImpl.MonotonicMs();
  const int bells = v.localScreen().BellCount();
  EXPECT_EQ(v.RunCode([] { DoorExit("N"); }), 0);

  EXPECT_GT(v.localScreen().BellCount(), bells);
  EXPECT_EQ(v.LocalLine(20), std::string(19, ' ') + "Error writing System File!!");
  // The banner: the first column of "E" is set from top to bottom.
  for (int row = 8; row <= 14; ++row) EXPECT_EQ(v.LocalCell(row, 20).attr, 207) << row;
  EXPECT_EQ(v.LocalCell(8, 20).ch, '#');
  // Measured on the fake clock, with 100 ms of slack below the four seconds.
  EXPECT_GE(v.fake.clockImpl.MonotonicMs() - before, 3900);  // DoorDelay 4
  EXPECT_FALSE(v.fake.lineImpl.open);
}

TEST(DoorExit, DeadLineDuringTheExitDoesNotStartASecondOne) {
  Visit v;
  // The unknown kind makes the exit show its error and pause, which gives the dead line time to be
  // noticed midway.
  StartCallerRun(v, {.kind = static_cast<DropFileKind>(42)});
  v.fake.lineImpl.carrier = false;
  const int bells = v.localScreen().BellCount();
  const std::int64_t before = v.fake.clockImpl.MonotonicMs();
  EXPECT_EQ(v.RunCode([] { DoorExit("Y"); }), 0);
  // One bell means the error screen came up once; a second exit would pass through it again.
  EXPECT_EQ(v.localScreen().BellCount(), bells + 1);
  EXPECT_EQ(session.run.carrierLost, 0);
  EXPECT_EQ(RowWith(v.localScreen(), "Carrier lost"), 0);
  // One pause of four seconds fits under this limit, two would need eight.
  EXPECT_LT(v.fake.clockImpl.MonotonicMs() - before, 4500);
}

TEST(DoorExit, KindsWithNothingToWriteShowNoError) {
  Visit v;
  // A known kind without a write-back must be told apart from an unknown one: both write nothing,
  // but this one is no error.
  StartCallerRun(v, {.kind = DropFileKind::GtUserBbs});
  EXPECT_EQ(v.RunCode([] { DoorExit("N"); }), 0);
  EXPECT_EQ(RowWith(v.localScreen(), "Error writing System File!!"), 0);
}

TEST(CommandLineSaysLocal, OnlyTheWordLocalInAnyCase) {
  // Blanks and tabs part the words, a backslash does not, so a directory called LOCAL inside a
  // path does not count.
  const struct {
    const char* line;
    bool local;
  } cases[] = {
      {"LOCAL", true},           {"local", true},
      {"DOOR.CFG Local", true},  {"  LOCAL  /FD", true},
      {"door.cfg\tlocal", true}, {"", false},
      {"DOOR.CFG", false},       {"LOCALX", false},
      {"NOTLOCAL /FD", false},   {"C:\\LOCAL\\DOOR.CFG", false},
  };
  Visit v;
  for (const auto& c : cases) {
    session.startup.commandLine = c.line;
    EXPECT_EQ(CommandLineSaysLocal(), c.local) << c.line;
  }
}

}  // namespace
}  // namespace ct::test
