// SPDX-License-Identifier: MIT
// The inactivity timeout, the caller's time limit, the line refresh and the carrier watch.
#include "door/time_guard.h"

#include <gtest/gtest.h>

#include <string>

#include "bbs/door_session.h"
#include "door/input.h"
#include "door/output.h"
#include "door/status_bar.h"
#include "door/sysop_keys.h"
#include "remote_caller.h"
#include "support/visit.h"

namespace ct::test {
namespace {

// Runs door code against a fake clock and a scripted caller, then checks how the run ended and
// what each side saw. Steps queued on the visit (idle time, keys, a hang-up, a check) are played
// while the door waits for input, so minutes pass without real waiting. RunCode gives -1 when the
// code under test returns by itself and 0 when the door ended the run from inside it. The carrier
// tests share one set-up and one list of expectations, because a loss must end alike wherever it
// is noticed.
const char* const kTimeoutText = "Keyboard timeout after 5.0 minutes . . .";
const char* const kExpiredText = "Sorry, but your time has expired!";

// The game waiting for a bet: no limit of its own, echo on.
void WaitForBet() {
  DoorInput({.maxLen = 20, .prompt = "Bet: ", .promptFg = 14});
}

double SecondsSince(Visit& v, std::int64_t baseMs) {
  // Uses the monotonic clock, which midnight does not set back, unlike the seconds of the day.
  return static_cast<double>(v.fake.clockImpl.MonotonicMs() - baseMs) / 1000;
}

TEST(DoorSecondsOfDay, CountsFromMidnight) {
  Visit v;
  v.fake.clockImpl.Set({1996, 3, 17}, 13, 45, 6);
  EXPECT_EQ(DoorSecondsOfDay(), 13 * 3600 + 45 * 60 + 6);
  v.fake.clockImpl.Set({1996, 3, 17}, 0, 0, 0);
  EXPECT_EQ(DoorSecondsOfDay(), 0);
}

TEST(InactivityTimeout, IdleCallerIsTimedOutOnThePassAfter300Seconds) {
  Visit v;
  StartCallerRun(v);
  const std::int64_t base = v.fake.clockImpl.MonotonicMs();
  bool runningAt300 = false;
  IdleUntil(v, base, 300);
  // Runs inside the wait, at 300 s exactly, and proves that the limit itself does not yet end the
  // run.
  v.Check([&] { runningAt300 = true; });
  // Should the timeout fail to come, this answer ends the input and RunCode gives -1, so the test
  // fails instead of waiting on.
  v.Idle(60).Caller("5\r");

  EXPECT_EQ(v.RunCode(WaitForBet), 0);
  EXPECT_TRUE(runningAt300);
  EXPECT_GT(RowWith(v.callerScreen(), kTimeoutText), 0);
  EXPECT_GT(RowWith(v.callerScreen(), "Thank you for using Cherrytumbler"), 0);
  // Shown on the pass after 300 s, then 3 s for the caller to read it.
  EXPECT_GE(SecondsSince(v, base), 303.5);
  EXPECT_LT(SecondsSince(v, base), 306);
  EXPECT_FALSE(v.fake.lineImpl.open);
}

TEST(InactivityTimeout, CallerTypingEvery299SecondsIsNeverTimedOut) {
  Visit v;
  StartCallerRun(v);
  const std::int64_t base = v.fake.clockImpl.MonotonicMs();
  // Each key must restart the count: the gaps are 299 s each, though 897 s pass in all.
  IdleUntil(v, base, 299);
  v.Caller("1");
  IdleUntil(v, base, 598);
  v.Caller("2");
  IdleUntil(v, base, 897);
  v.Caller("\r");

  EXPECT_EQ(v.RunCode(WaitForBet), -1);
  EXPECT_EQ(session.run.lastInput, "12");
  EXPECT_EQ(RowWith(v.callerScreen(), "Keyboard timeout"), 0);
}

TEST(InactivityTimeout, CallerIdleAcrossMidnightIsTimedOut) {
  Visit v;
  // Two minutes before midnight the second of the day is 86280; at 00:03:01 it is 181. The
  // difference, -86099, gives the true 301 s only with a day of 86400 added.
  v.fake.clockImpl.Set({1996, 3, 17}, 23, 58, 0);
  StartCallerRun(v);
  DoorComputeTimes();
  v.Idle(400).Caller("\r");

  EXPECT_EQ(v.RunCode(WaitForBet), 0);
  EXPECT_GT(RowWith(v.callerScreen(), kTimeoutText), 0);
  EXPECT_EQ(v.fake.clockImpl.Now().hour, 0);
  EXPECT_EQ(v.fake.clockImpl.Now().minute, 3);
}

TEST(InactivityTimeout, LimitBelowOneMinuteBecomesFiveMinutes) {
  Visit v;
  StartCallerRun(v);
  session.run.idleTimeoutSecs = 59;
  // 200 s of idling lies between the two limits: it would end the run under 59 s but not under 300
  // s, so going on shows that the corrected limit is already used in this same check.
  EXPECT_EQ(v.RunCode([] { DoorCheckTime(DoorSecondsOfDay() - 200); }), -1);
  EXPECT_EQ(session.run.idleTimeoutSecs, 300);
}

TEST(TimeLimit, TwoMinutesLeftContinuesAndOneMinuteEndsTheVisit) {
  for (int left : {2, 1}) {
    Visit v;
    StartCallerRun(v, {.minutesLeftAtStart = left});
    DoorComputeTimes();
    ASSERT_EQ(session.bbs.minutesLeft, left);
    // Queued in both rounds, but with one minute left the run ends before the answer is taken.
    v.Caller("7\r");
    const int status = v.RunCode(WaitForBet);
    if (left == 2) {
      EXPECT_EQ(status, -1);
      EXPECT_EQ(session.run.lastInput, "7");
      EXPECT_EQ(RowWith(v.callerScreen(), kExpiredText), 0);
    } else {
      EXPECT_EQ(status, 0);
      EXPECT_GT(RowWith(v.callerScreen(), kExpiredText), 0);
      EXPECT_GT(RowWith(v.callerScreen(), "Thank you for using"), 0);
    }
  }
}

TEST(TimeLimit, UpArrowWithOneMinuteLeftGivesSix) {
  Visit v;
  StartCallerRun(v, {.minutesLeftAtStart = 1});
  DoorComputeTimes();
  ASSERT_EQ(session.bbs.minutesLeft, 1);
  session.run.keyCode = static_cast<std::int16_t>(key::kUp);
  DoorSysopKey();
  // Time given is stored as a negative adjustment: 1 minute left less -5 makes 6.
  EXPECT_EQ(session.bbs.timeAdjust, -5);
  EXPECT_EQ(session.bbs.minutesLeft, 6);
  EXPECT_EQ(v.RunCode([] { DoorCheckTime(DoorSecondsOfDay()); }), -1);
}

TEST(MinuteAccounting, DoorStartedBeforeMidnightCountsOnAfterIt) {
  Visit v;
  // Set before the run starts, so that the door's start counts as 23:50, minute 1430. Ten past
  // midnight then becomes 1450, which is 20 minutes in the door and 25 since the logon at minute
  // 1425.
  v.fake.clockImpl.Set({1996, 3, 17}, 23, 50, 0);
  StartCallerRun(v);
  session.bbs.logonMinute = 23 * 60 + 45;
  v.fake.clockImpl.Set({1996, 3, 18}, 0, 10, 0);
  DoorComputeTimes();
  EXPECT_EQ(session.bbs.nowMinute, 1450);
  EXPECT_EQ(session.bbs.minutesInDoor, 20);
  EXPECT_EQ(session.bbs.minutesUsed, 25);
  EXPECT_EQ(session.bbs.minutesLeft, 40);
}

TEST(LineRefresh, LongIdleSpellReopensTheLineInTheSameModeAndKeepsItUsable) {
  for (int fossil : {0, 1}) {
    Visit v;
    StartCallerRun(v, {.fossil = fossil});
    ASSERT_EQ(v.fake.lineImpl.opens, 1);
    const std::int64_t base = v.fake.clockImpl.MonotonicMs();
    int opensAt45 = 0;
    IdleUntil(v, base, 45);
    // Taken during the wait, since the count after the run cannot tell when a reopening happened.
    // The first refresh has to fall between 45 s and 60 s.
    v.Check([&] { opensAt45 = v.fake.lineImpl.opens; });
    IdleUntil(v, base, 60);
    v.Caller("ok\r");

    EXPECT_EQ(v.RunCode(WaitForBet), -1) << fossil;
    EXPECT_EQ(opensAt45, 1);
    EXPECT_GE(v.fake.lineImpl.opens, 2);
    EXPECT_TRUE(v.fake.lineImpl.open);
    EXPECT_EQ(v.fake.lineImpl.lastMode, fossil ? LineMode::Fossil : LineMode::Uart);
    EXPECT_EQ(session.run.lastInput, "ok");
    // The door's own closing and reopening must not be mistaken for a caller who hung up.
    EXPECT_EQ(session.run.carrierLost, 0);
    EXPECT_EQ(RowWith(v.callerScreen(), "Fossil driver"), 0);
  }
}

TEST(LineRefresh, BothWindowsRefreshAndLocalRunsNever) {
  {
    Visit v;
    StartCallerRun(v);
    const std::int64_t base = v.fake.clockImpl.MonotonicMs();
    int opensAt100 = 0;
    IdleUntil(v, base, 100);
    v.Check([&] { opensAt100 = v.fake.lineImpl.opens; });
    IdleUntil(v, base, 130);
    v.Caller("\r");
    EXPECT_EQ(v.RunCode(WaitForBet), -1);
    EXPECT_GT(opensAt100, 1);
    // More openings after 100 s show a second refresh window, before 130 s.
    EXPECT_GT(v.fake.lineImpl.opens, opensAt100);
  }
  {
    Visit v;
    StartCallerRun(v);
    PortClose();
    session.bbs.localMode = 1;
    session.bbs.connectSpeedText = "LOCAL";
    session.startup.commandLine = "LOCAL";
    // The caller run has already opened the line once, so the count is compared with this value
    // and not with zero.
    const int opens = v.fake.lineImpl.opens;
    const std::int64_t base = v.fake.clockImpl.MonotonicMs();
    IdleUntil(v, base, 130);
    v.Sysop("\r");
    EXPECT_EQ(v.RunCode(WaitForBet), -1);
    EXPECT_EQ(v.fake.lineImpl.opens, opens);
  }
}

// A line whose FOSSIL driver does not answer the open.
class DeafFossilLine : public FakeLine {
 public:
  bool Open(int port, LineMode mode, int irq, std::int16_t& status) override {
    const bool ok = FakeLine::Open(port, mode, irq, status);
    // Set after the base call, so that nothing stored there by it survives. The line itself is
    // open and works; only the driver's status reads as no answer.
    status = 0;
    return ok;
  }
};

class DeafFossilPlatform : public FakePlatform {
 public:
  SerialLine& line() override { return deaf; }
  DeafFossilLine deaf;
};

TEST(LineRefresh, FossilThatNoLongerAnswersIsReportedAndTheDoorGoesOn) {
  Visit v;
  DeafFossilPlatform platform;
  // Has to come before StartCallerRun, so that the port is opened on the deaf line from the start.
  InstallPlatform(&platform);
  StartCallerRun(v, {.fossil = 1});
  // Goes straight into this platform's own script, in milliseconds: 58 s, late enough for the
  // first refresh to have taken place.
  platform.script.push_back({ScriptStep::Kind::Idle, "", 58000, {}});
  platform.script.push_back({ScriptStep::Kind::Sysop, "\r", 0, {}});

  EXPECT_EQ(v.RunCode(WaitForBet), -1);
  EXPECT_EQ(RowWith(platform.consoleImpl.model(), "Fossil driver not initialized!"), 10);
  EXPECT_EQ(RowWith(platform.deaf.screen, "Fossil driver not initialized!"), 10);
  EXPECT_TRUE(platform.deaf.open);
  // platform is destroyed before v, so the visit's own fake goes back in first and no pointer to a
  // dead object stays installed.
  InstallPlatform(&v.fake);
}

// A caller run whose drop file is DOOR.SYS, so that the write-back can be seen.
void StartDoorSysRun(Visit& v) {
  // Placeholder text, so that a rewritten drop file can be told from an untouched one.
  v.WriteFile("DOOR.SYS", "left as it was\r\n");
  StartCallerRun(v, {.kind = DropFileKind::DoorSys});
  session.startup.dropFilePath = "DOOR.SYS";
  session.bbs.commPortText = "COM1:";
}

void ExpectCarrierLossEnding(const Visit& v) {
  EXPECT_EQ(session.run.carrierLost, 1);
  EXPECT_EQ(v.LocalLine(10), std::string(19, ' ') + "Carrier lost ... Loading Test BBS");
  EXPECT_EQ(v.LocalCell(10, 20).fg(), 12);
  // The text starts at column 20 and "Carrier lost ... " takes 17 cells, so column 37 is the L of
  // "Loading", where the colour changes.
  EXPECT_EQ(v.LocalCell(10, 37).fg(), 11);
  // The caller's name on a line of its own shows that the drop file was written back before the
  // run ended.
  EXPECT_NE(v.ReadFile("DOOR.SYS").find("\r\nJane Caller\r\n"), std::string::npos);
  EXPECT_FALSE(v.fake.lineImpl.open);
  // No farewell goes out, unlike after a timeout, as nobody is left to read it.
  EXPECT_EQ(v.fake.lineImpl.received.find("Thank you"), std::string::npos);
}

TEST(CarrierWatch, LossDuringOutputEndsTheRunOnce) {
  Visit v;
  StartDoorSysRun(v);
  v.fake.lineImpl.carrier = false;
  bool wentOn = false;
  EXPECT_EQ(v.RunCode([&] {
    DoorWrite("Your bank: $100,000", {.row = 5, .col = 1, .newLine = true});
    DoorWrite("Your bank: $100,000", {.row = 6, .col = 1, .newLine = true});
    // Not reached: the first write already ends the run from inside, and the second never happens.
    wentOn = true;
  }),
            0);
  EXPECT_FALSE(wentOn);
  ExpectCarrierLossEnding(v);
}

TEST(CarrierWatch, LossDuringInputEndsTheRunOnce) {
  Visit v;
  StartDoorSysRun(v);
  // The Enter after the hang-up must not complete the bet; if it did, RunCode would give -1.
  v.Caller("12").HangUp().Idle(30).Caller("\r");
  EXPECT_EQ(v.RunCode(WaitForBet), 0);
  ExpectCarrierLossEnding(v);
}

TEST(CarrierWatch, LossDuringADelayEndsTheRunOnce) {
  Visit v;
  StartDoorSysRun(v);
  v.fake.lineImpl.carrier = false;
  bool wentOn = false;
  EXPECT_EQ(v.RunCode([&] {
    DoorDelay(5);
    wentOn = true;
  }),
            0);
  EXPECT_FALSE(wentOn);
  ExpectCarrierLossEnding(v);
}

TEST(CarrierWatch, LossJustAsTheTimeoutIsDueEndsTheRunOnce) {
  Visit v;
  StartDoorSysRun(v);
  const std::int64_t base = v.fake.clockImpl.MonotonicMs();
  // The line drops in the very wait after which the timeout is due.
  IdleUntil(v, base, 300.999);
  v.Check([&] { v.fake.lineImpl.carrier = false; });
  // One millisecond more brings the clock from 300.999 s to 301 s, so the line is already dead
  // when that wait ends.
  v.fake.script.push_back({ScriptStep::Kind::Idle, "", 1, {}});
  v.Idle(60);
  EXPECT_EQ(v.RunCode(WaitForBet), 0);
  // The timeout's first write finds the line dead: the loss ends the run, once, and
  // the timeout's own exit never follows.
  ExpectCarrierLossEnding(v);
  // A timeout that ran its course would take at least 303.5 s, with its 3 s pause for reading.
  EXPECT_LT(SecondsSince(v, base), 302);
}

TEST(CarrierWatch, HandlerThatRunsAgainOnlyEndsTheRun) {
  Visit v;
  StartDoorSysRun(v);
  // Marks the loss as already handled, so a second entry must neither draw the message nor write
  // the drop file again.
  session.run.carrierLost = 1;
  EXPECT_EQ(v.RunCode([] { DoorCarrierLost(); }), 0);
  EXPECT_EQ(RowWith(v.localScreen(), "Carrier lost"), 0);
  EXPECT_EQ(v.ReadFile("DOOR.SYS"), "left as it was\r\n");
}

}  // namespace
}  // namespace ct::test
