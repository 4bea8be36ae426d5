// SPDX-License-Identifier: MIT
// The sysop's status bar: its two forms cell by cell, the minute accounting, local only.
#include "door/status_bar.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "bbs/door_session.h"
#include "remote_caller.h"
#include "support/visit.h"

namespace ct::test {
namespace {

// Drives a fake visit, puts known values into the global session, calls the status functions and
// reads rows 24 and 25 back from a fake local screen. Start gives the display tests a common
// state, which a test then changes through the session or the clock before it draws, because the
// functions take no arguments and work from those two. Row builds the expected 80 cells. The last
// test leaves the screen alone and follows only the arithmetic from clock and session to minutes.
constexpr std::uint8_t kBar = 0x70;   // black on grey
constexpr std::uint8_t kNode = 0x4E;  // yellow on red
constexpr std::uint8_t kFlag = 0xF0;  // blinking black on grey

// A caller at 10:00 who logged on at 09:50, with an hour left when the door started.
void Start(Visit& v, DropFileKind kind = DropFileKind::DoorSys) {
  // Goes first, so that the values set below stand over whatever it puts into the session.
  StartCallerRun(v, {.kind = kind});
  session.bbs.nodeNumber = 3;
  session.bbs.connectSpeedText = "38400";
  session.bbs.errorCorrecting = 1;
  session.game.programVersion = "  Version 2.3";
  session.bbs.logonTimeText = "09:50";
  // Minutes since midnight, here 590. With the clock at 10:00, minute 600, the bar shows 10
  // minutes used.
  session.bbs.logonMinute = 9 * 60 + 50;
  session.bbs.lastCallDate = "03-15-96";
  session.bbs.totalUploads = 3;
  session.bbs.totalDownloads = 7;
  session.run.cursorRow = 7;
  session.run.cursorCol = 12;
  // Emptied last, so that a later comparison with "" covers only what the bar itself sends.
  v.fake.lineImpl.received.clear();
}

// An 80-column row of blanks with texts at 1-based columns.
struct Row {
  std::string text = std::string(80, ' ');
  Row& At(int col, const std::string& s) {
    // Overwrites in place, so the row stays 80 cells long while the text ends by column 80. A text
    // running past that lengthens the row, and the comparison then fails.
    text.replace(static_cast<std::size_t>(col - 1), s.size(), s);
    return *this;
  }
};

TEST(DoorStatusLine, CallerDataAtItsColumnsAndColours) {
  Visit v;
  Start(v, DropFileKind::PcboardSys);
  session.bbs.sysopFlagText = "X";
  // The result is the minutes left, 60, not the 10 minutes used.
  EXPECT_EQ(DoorStatusLine(), 60);

  EXPECT_EQ(v.LocalRow(24), Row()
                                .At(1, "3 (38400E) Jane Caller")
                                .At(26, "Cherrytumbler  Version 2.3")
                                .At(71, " 10")
                                .At(74, "X09:50")
                                .text);
  EXPECT_EQ(v.LocalRow(25), Row()
                                .At(1, "G (03-15-96)")
                                .At(15, "Sec(0)=20")
                                .At(27, "Times On= 5   Up:Dn=3:7")
                                .At(60, "HOME=Help")
                                .At(71, " 60")
                                .At(75, "10:00")
                                .text);
  EXPECT_EQ(v.LocalCell(24, 1).attr, kNode);
  EXPECT_EQ(v.LocalCell(24, 2).attr, kNode);
  EXPECT_EQ(v.LocalCell(24, 3).attr, kBar);
  // 0xF0 is the bar's 0x70 with the blink bit 0x80 added. Just the flag's one cell blinks; column
  // 75, where the logon time starts, is plain again.
  EXPECT_EQ(v.LocalCell(24, 74).attr, kFlag);
  EXPECT_EQ(v.LocalCell(24, 75).attr, kBar);
  EXPECT_EQ(v.LocalCell(25, 80).attr, kBar);
  EXPECT_EQ(session.run.statusHelpShown, 0);

  // Drawn with the local screen's own controls, which are left as the door needs them.
  const ScreenModel& local = v.localScreen();
  // Rows 24 and 25 lie below the scrolling region, so game output that scrolls cannot carry the
  // bar away. The cursor must be back at row 7, column 12, the place Start recorded in the
  // session.
  EXPECT_EQ(local.ScrollTop(), 1);
  EXPECT_EQ(local.ScrollBottom(), 23);
  EXPECT_EQ(local.CursorRow(), 7);
  EXPECT_EQ(local.CursorCol(), 12);
  EXPECT_TRUE(local.CursorVisible());
  EXPECT_EQ(local.Attr(), 0x0F);
  // The caller never sees the bar.
  EXPECT_EQ(v.fake.lineImpl.received, "");
  EXPECT_EQ(v.CallerLine(24), "");
}

TEST(DoorStatusLine, FieldsThatChangeWithTheSession) {
  const struct {
    const char* what;
    // Changes one session field. For 1000 minutes used it sets the logon to minute 1040, 17:20 the
    // evening before: 600 - 1040 is -440, and a day of 1440 added gives 1000.
    std::function<void()> set;
    int row, col;
    // Compared from row and col for its own length only, so its blanks count. The long name fills
    // columns 12 to 42, which moves the program name from column 26 to 44. Minutes end at column
    // 73 whether they have three digits or four.
    std::string shown;
  } cases[] = {
      {"node 12 fills the field", [] { session.bbs.nodeNumber = 12; }, 24, 1, "12(38400E)"},
      {"a local run has no E", [] { session.bbs.localMode = 1; }, 24, 1, "3 (38400) Jane"},
      {"no error correction, no E", [] { session.bbs.errorCorrecting = 0; }, 24, 3, "(38400) "},
      {"a long name pushes the program along",
       [] { session.bbs.userName = "Bartholomew Fitzgerald-Smithers"; }, 24, 35,
       "Smithers Cherrytumbler"},
      {"1000 minutes left take four columns", [] { session.bbs.minutesLeftAtStart = 1000; }, 25, 69,
       " 1000 "},
      {"999 minutes left take three", [] { session.bbs.minutesLeftAtStart = 999; }, 25, 69,
       "  999 "},
      {"1000 minutes used", [] { session.bbs.logonMinute = 600 - 1000 + 1440; }, 24, 69, " 1000 "},
      {"times on 12345", [] { session.bbs.timesOn = 12345; }, 25, 27, "Times On=12,345  Up:Dn"},
      {"times on 1234", [] { session.bbs.timesOn = 1234; }, 25, 27, "Times On=1,234  Up:Dn"},
      {"times on 123", [] { session.bbs.timesOn = 123; }, 25, 27, "Times On=123  Up:Dn"},
      {"times on 12", [] { session.bbs.timesOn = 12; }, 25, 27, "Times On=12  Up:Dn"},
      {"no ANSI", [] { session.bbs.ansiDetected = 0; }, 25, 1, "A "},
      {"no flag for other drop files", [] { session.bbs.sysopFlagText.assign(1, 'X'); }, 24, 73,
       "0 09:50"},
      {"the security level trimmed", [] { session.bbs.securityLevel = 110; }, 25, 15,
       "Sec(0)=110 "},
  };
  for (const auto& c : cases) {
    Visit v;
    Start(v);
    // Comes after Start, which writes some of the same fields, logonMinute among them, and would
    // undo the case.
    c.set();
    DoorStatusLine();
    EXPECT_EQ(v.localScreen().Text(c.row, c.col, static_cast<int>(c.shown.size())), c.shown)
        << c.what;
  }
}

TEST(DoorStatusHelp, PcboardAndOtherKeyHelp) {
  // 0x18 to 0x1b are the up, down, right and left arrows of the PC character set. The last is also
  // the escape code, yet here it must land on the screen as a cell of its own.
  const std::string arrowsPcboard = std::string("ALT-N = NEXT   ALT-X = DOS    ") + '\x18' +
                                    " = Time+   " + '\x19' + " = Time-   " + '\x1a' +
                                    " = Level+   " + '\x1b' + " = Level-";
  const std::string arrowsOther = std::string(" ") + '\x18' + " = Add Time     " + '\x19' +
                                  " = Subtract Time     " + '\x1a' + " = Add Level     " + '\x1b' +
                                  " = Subtract Level ";
  for (const bool pcboard : {true, false}) {
    Visit v;
    Start(v, pcboard ? DropFileKind::UsersSys : DropFileKind::DorInfoDef);
    // -1 is the session's "on", and it turns the page entry into [Y] while the print and alarm
    // entries stay at [N].
    session.bbs.pageBellOn = -1;
    DoorStatusLine();
    DoorStatusHelp();
    EXPECT_EQ(session.run.statusHelpShown, 1);
    // Both help texts are 77 characters long and fill columns 3 to 79, so the node number in
    // columns 1 and 2 stays visible.
    EXPECT_EQ(v.LocalRow(24), Row().At(1, "3 ").At(3, pcboard ? arrowsPcboard : arrowsOther).text);
    EXPECT_EQ(v.LocalRow(25),
              Row()
                  .At(1,
                      "  F3=Print[N]  F4=Page[Y]  F5=Shell  F7=Alarm[N]  F8=Dump  F9=Display"
                      "  F10=Chat")
                  .text);
    EXPECT_EQ(v.LocalCell(24, 1).attr, kNode);
    EXPECT_EQ(v.LocalCell(24, 79).attr, kBar);
    EXPECT_EQ(v.localScreen().ScrollBottom(), 23);

    // Home again brings back the caller data.
    DoorStatusHelp();
    // The same call switches both ways, with statusHelpShown remembering which form is up.
    EXPECT_EQ(session.run.statusHelpShown, 0);
    EXPECT_EQ(v.localScreen().Text(25, 60, 9), "HOME=Help");
    EXPECT_EQ(v.fake.lineImpl.received, "");
  }
}

TEST(DoorStatusLine, WithTheLocalDisplayOffOnlyTheMinutesAreCounted) {
  Visit v;
  Start(v);
  session.bbs.displayOn = 0;
  v.fake.clockImpl.Set({1996, 3, 17}, 10, 25, 0);
  // Two different sums happen to meet at 35: the result is 60 minutes less the 25 since 10:00, and
  // minutesUsed runs from 09:50 to 10:25.
  EXPECT_EQ(DoorStatusLine(), 35);
  EXPECT_EQ(session.bbs.minutesUsed, 35);
  EXPECT_EQ(v.LocalLine(24), "");
  EXPECT_EQ(v.LocalLine(25), "");
  DoorStatusHelp();
  EXPECT_EQ(v.LocalLine(24), "");
}

TEST(DoorComputeTimes, MinuteAccountingAcrossMidnightAndNeverBelowZero) {
  // Left is atStart - inDoor - adjust, held at zero, so a negative adjust gives time: 10 - 8 + 5 =
  // 7. A clock earlier than the door's start gets a day added: 00:10 against 23:55 becomes 10 +
  // 1440 = 1450, 15 minutes in the door. If only the logon lies before midnight, now stays 10 and
  // the day goes into used: 10 - 1430 + 1440 = 20.
  const struct {
    const char* what;
    int doorStart, logon, atStart, adjust, hour, minute;
    int now, inDoor, used, left;
  } cases[] = {
      {"plain", 600, 590, 60, 0, 10, 30, 630, 30, 40, 30},
      {"the door ran past midnight", 23 * 60 + 55, 23 * 60 + 40, 60, 0, 0, 10, 1450, 15, 30, 45},
      {"logged on before midnight, door after", 5, 23 * 60 + 50, 60, 0, 0, 10, 10, 5, 20, 55},
      {"the sysop gave time", 600, 600, 10, -5, 10, 8, 608, 8, 8, 7},
      {"more taken than there was", 600, 600, 60, 500, 10, 0, 600, 0, 0, 0},
      {"used up", 600, 600, 30, 0, 10, 45, 645, 45, 45, 0},
  };
  for (const auto& c : cases) {
    Visit v;
    session.startup.doorStartMinute = static_cast<std::int16_t>(c.doorStart);
    session.bbs.logonMinute = static_cast<std::int16_t>(c.logon);
    session.bbs.minutesLeftAtStart = static_cast<std::int16_t>(c.atStart);
    session.bbs.timeAdjust = static_cast<std::int16_t>(c.adjust);
    // The odd 30 seconds must not show in the results, which count whole minutes.
    v.fake.clockImpl.Set({1996, 3, 18}, c.hour, c.minute, 30);
    DoorComputeTimes();
    EXPECT_EQ(session.bbs.nowMinute, c.now) << c.what;
    EXPECT_EQ(session.bbs.minutesInDoor, c.inDoor) << c.what;
    EXPECT_EQ(session.bbs.minutesUsed, c.used) << c.what;
    EXPECT_EQ(session.bbs.minutesLeft, c.left) << c.what;
  }
}

}  // namespace
}  // namespace ct::test
