// SPDX-License-Identifier: MIT
// Sysop chat and shell: what both sides see, the minutes given back, the input that survives.
#include "door/chat_shell.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "bbs/door_session.h"
#include "door/input.h"
#include "door/output.h"
#include "door/status_bar.h"
#include "remote_caller.h"
#include "support/visit.h"

namespace ct::test {
namespace {

void WaitForBet() {
  DoorInput({.maxLen = 20, .prompt = "Bet: ", .promptFg = 14});
}

// A chat the sysop opens with F10 and closes with Esc `minutes` later, keeping the
// caller's inactivity clock going with a key every four minutes.
void ScriptChat(Visit& v, int minutes, std::function<void()> whenOpen = {}) {
  const std::int64_t base = v.fake.clockImpl.MonotonicMs();
  v.Sysop(kF10Key);
  if (whenOpen) v.Check(std::move(whenOpen));
  SysopTypes(v, "Hello\r");
  for (int m = 4; m < minutes; m += 4) {
    IdleUntil(v, base, m * 60);
    SysopTypes(v, "x");
  }
  IdleUntil(v, base, minutes * 60);
  v.Sysop(kEscKey);
}

TEST(DoorChat, TwelveMinutesOfChatAreGivenBack) {
  Visit v;
  v.fake.clockImpl.Set({1996, 3, 17}, 10, 5, 0);
  StartCallerRun(v);
  DoorComputeTimes();
  bool opened = false, ended = false;
  ScriptChat(v, 12, [&] {
    opened = v.CallerLine(1) == "Sysop CHAT active at 10:05" &&
             v.LocalLine(1) == "Sysop CHAT active at 10:05";
  });
  v.Check([&] {
    ended = RowWith(v.callerScreen(), "Sysop CHAT ended at 10:17") > 0;
    EXPECT_EQ(session.bbs.timeAdjust, -12);
    EXPECT_EQ(session.bbs.minutesLeft, 60);  // 12 minutes in the door, 12 given back
    EXPECT_EQ(session.run.chatActive, 0);
  });
  v.Sysop("\r").Caller("\r");

  EXPECT_EQ(v.RunCode(WaitForBet), -1);
  EXPECT_TRUE(opened);
  EXPECT_TRUE(ended);
  EXPECT_EQ(session.bbs.timeAdjust, -12);
  // The caller's screen is back as it was before the chat.
  EXPECT_EQ(RowWith(v.callerScreen(), "Hello"), 0);
  EXPECT_EQ(v.CallerLine(1), "Bet:");
}

TEST(DoorChat, ChatAcrossMidnightStillGivesTimeBack) {
  Visit v;
  v.fake.clockImpl.Set({1996, 3, 17}, 23, 58, 0);
  StartCallerRun(v);
  DoorComputeTimes();
  ScriptChat(v, 7);
  v.Check([] {
    EXPECT_EQ(session.bbs.timeAdjust, -7);
    EXPECT_EQ(session.bbs.minutesLeft, 60);
  });
  v.Sysop("\r").Caller("\r");
  EXPECT_EQ(v.RunCode(WaitForBet), -1);
  EXPECT_EQ(session.bbs.timeAdjust, -7);
}

TEST(DoorChat, SysopTextShowsInLightGreenOnBothSides) {
  Visit v;
  StartCallerRun(v);
  v.Sysop(kF10Key);
  SysopTypes(v, "Hi there\r");
  v.Check([&] {
    EXPECT_EQ(v.CallerLine(3), "Hi there");
    EXPECT_EQ(v.LocalLine(3), "Hi there");
    EXPECT_EQ(v.CallerCell(3, 1).fg(), 10);
    EXPECT_EQ(session.run.chatActive, 1);
  });
  v.Sysop(kEscKey).Sysop("\r").Caller("\r");
  EXPECT_EQ(v.RunCode(WaitForBet), -1);
  EXPECT_EQ(session.run.chatActive, 0);
}

TEST(DoorChat, F10DuringAChatDoesNothing) {
  Visit v;
  StartCallerRun(v);
  v.Sysop(kF10Key).Sysop(kF10Key);
  SysopTypes(v, "one chat\r");
  v.Sysop(kEscKey).Sysop("\r").Caller("\r");
  // A second chat would still be waiting for its Esc and the bet would never end.
  EXPECT_EQ(v.RunCode(WaitForBet), -1);
  EXPECT_EQ(session.run.chatActive, 0);
  EXPECT_EQ(session.run.lastInput, "");
}

TEST(DoorChat, ShowsLocallyWithTheDisplayOffAndClearsAfterwards) {
  Visit v;
  StartCallerRun(v);
  // As F9 leaves the local screen: off, whole screen, cleared.
  session.bbs.displayOn = 0;
  v.fake.consoleImpl.SetScrollRegion(1, 25);
  v.fake.consoleImpl.Clear();
  bool shown = false, cleared = false;
  v.Sysop(kF10Key);
  v.Check([&] { shown = v.LocalLine(1).find("Sysop CHAT active at") == 0; });
  SysopTypes(v, "ok\r");
  v.Sysop(kEscKey);
  v.Check([&] {
    cleared = true;
    for (int row = 1; row <= 25; ++row) cleared = cleared && v.LocalLine(row).empty();
    EXPECT_EQ(v.localScreen().ScrollBottom(), 25);
    EXPECT_EQ(session.bbs.displayOn, 0);
  });
  v.Sysop("\r").Caller("\r");
  EXPECT_EQ(v.RunCode(WaitForBet), -1);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(cleared);
  EXPECT_EQ(session.bbs.displayOn, 0);
}

TEST(DoorChat, WithTheDisplayOffTheCallerStillGetsTheScreenBack) {
  Visit v;
  StartCallerRun(v);
  DoorWrite("Place Your Bet: $", {.fg = 11, .row = 17, .col = 28});
  v.Sysop(std::string("\0C", 2));  // F9: the local display off
  v.Sysop(kF10Key);
  SysopTypes(v, "back soon\r");
  v.Sysop(kEscKey).Sysop("\r").Caller("\r");
  EXPECT_EQ(v.RunCode(WaitForBet), -1);
  EXPECT_EQ(session.bbs.displayOn, 0);
  EXPECT_EQ(v.CallerRow(17).substr(27, 17), "Place Your Bet: $");
  EXPECT_EQ(v.CallerCell(17, 28).fg(), 11);
  EXPECT_EQ(v.LocalLine(17), "");  // the sysop's screen stays off
}

TEST(DoorChat, HalfTypedLineSurvivesTheChat) {
  Visit v;
  StartCallerRun(v);
  v.Caller("12").Sysop(kF10Key);
  SysopTypes(v, "wait\r");
  v.Sysop(kEscKey).Sysop("\r").Caller("34\r");
  EXPECT_EQ(v.RunCode(WaitForBet), -1);
  EXPECT_EQ(session.run.lastInput, "1234");
  EXPECT_EQ(v.CallerLine(1), "Bet: 1234");
  EXPECT_EQ(v.LocalLine(1), "Bet: 1234");
}

TEST(DoorShell, RunsTheShellAndComesBackToTheHalfTypedLine) {
  Visit v;
  StartCallerRun(v);
  bool callerToldDuringShell = false, localClearedForShell = false;
  v.fake.onShell = [&] {
    const int row = RowWith(v.callerScreen(), "Sysop has exited to DOS ...");
    callerToldDuringShell = row > 0 && v.CallerCell(row, 1).fg() == 12;
    localClearedForShell = v.LocalLine(1).empty() && v.LocalLine(24).empty();
    v.fake.clockImpl.Advance(10 * 60 * 1000);  // a long shell: the caller's wait is not idleness
  };
  bool back = false;
  v.Caller("12").Sysop(kF5Key);
  v.Check([&] {
    back = v.CallerLine(3) == std::string(24, ' ') + "I'm back. Thanks for waiting!";
    EXPECT_EQ(v.CallerCell(3, 25).fg(), 11);
    EXPECT_EQ(v.localScreen().ScrollBottom(), 23);
  });
  v.Sysop("\r").Caller("34\r");

  EXPECT_EQ(v.RunCode(WaitForBet), -1);
  EXPECT_EQ(v.fake.shells, 1);
  EXPECT_TRUE(callerToldDuringShell);
  EXPECT_TRUE(localClearedForShell);
  EXPECT_TRUE(back);
  EXPECT_EQ(session.run.lastInput, "1234");
  EXPECT_EQ(v.CallerLine(1), "Bet: 1234");
}

}  // namespace
}  // namespace ct::test
