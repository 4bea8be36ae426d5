// SPDX-License-Identifier: MIT
// Time limits and carrier watch: the inactivity timeout, the caller's time, the line refresh.
#include "door/time_guard.h"

#include <algorithm>
#include <string>
#include <utility>

#include "base/base.h"
#include "bbs/bbs.h"
#include "door/exit.h"
#include "door/output.h"
#include "door/status_bar.h"
#include "door/sysop_keys.h"
#include "platform/parts.h"
#include "platform/platform.h"

namespace ct {

namespace {

constexpr std::int32_t kSecondsPerDay = 86400;
constexpr std::int16_t kShortestIdleLimit = 60;
constexpr std::int16_t kDefaultIdleLimit = 300;
constexpr int kLeastMinutesLeft = 2;
constexpr std::int16_t kFossilAnswered = 0x1954;
constexpr std::int32_t kHeldStatusRefreshSecs = 30;
// The status refresh is never further off than this: no held wait sleeps longer.
constexpr std::int64_t kHeldLongestMs = kHeldStatusRefreshSecs * 1000LL;

struct RefreshWindow {
  std::int32_t from, to;  // idle seconds, inclusive
};
// Long idle spells reopen the line, so that a port left in a bad state by the
// modem recovers before the caller gives up.
constexpr RefreshWindow kRefreshWindows[] = {{50, 55}, {110, 115}};

bool InRefreshWindow(std::int32_t idle) {
  for (const RefreshWindow& w : kRefreshWindows) {
    if (idle >= w.from && idle <= w.to) return true;
  }
  return false;
}

[[noreturn]] void TimeOutIdleCaller() {
  const int limit = session.run.idleTimeoutSecs;
  DoorNewLine(2);
  DoorWrite("Keyboard timeout after " + std::to_string(limit / 60) + "." +
                std::to_string(limit % 60 * 100 / 60) + " minutes . . .",
            {.fg = 12, .bell = true, .newLine = true, .centre = Centring::Centred});
  DoorDelay(3);
  DoorExit("Y");
}

[[noreturn]] void EndUsedUpTime() {
  DoorNewLine(1);
  DoorWrite("Sorry, but your time has expired!",
            {.fg = 12, .bell = true, .newLine = true, .centre = Centring::Centred});
  DoorExit("Y");
}

// Idle seconds since lastActivity, across midnight.
std::int32_t IdleSeconds(std::int32_t lastActivity) {
  const std::int32_t now = DoorSecondsOfDay();
  if (lastActivity < 1) lastActivity = now;
  std::int32_t idle = now - lastActivity;
  // The clock starts again at midnight; a caller idle across it has been idle all along.
  if (idle < 0) idle += kSecondsPerDay;
  return idle;
}

// A run at the sysop's own keyboard, with no line: nothing to reopen.
bool LocalRun() {
  return session.bbs.localMode != 0 && session.bbs.connectSpeedText == "LOCAL";
}

std::int32_t IdleLimitSecs() {
  return session.run.idleTimeoutSecs < kShortestIdleLimit ? kDefaultIdleLimit
                                                          : session.run.idleTimeoutSecs;
}

void CheckLimits(std::int32_t idle) {
  if (session.run.idleTimeoutSecs < kShortestIdleLimit)
    session.run.idleTimeoutSecs = kDefaultIdleLimit;
  if (idle > session.run.idleTimeoutSecs) TimeOutIdleCaller();
  if (session.bbs.minutesLeft < kLeastMinutesLeft) EndUsedUpTime();
}

// True when the visit is to end at DoorInput's next pass: the sysop's dump is queued, or
// the idle limit or the caller's time has run out.
bool HeldVisitEnding() {
  for (const std::string& key : session.run.heldSysopKeys) {
    // A PC key string: character 0, then the scan code (the high byte of the key's code).
    if (key.size() == 2 && key[0] == '\0' &&
        static_cast<unsigned char>(key[1]) == (key::kF8 >> 8)) {
      return true;
    }
  }
  if (IdleSeconds(session.run.lastActivitySecs) > IdleLimitSecs()) return true;
  DoorComputeTimes();
  return session.bbs.minutesLeft < kLeastMinutesLeft;
}

// The line is closed and opened again, but a terminal line keeps the door's raw settings
// throughout: the BBS's cooked ones would echo the caller's keys, turn Enter into a line
// feed and make Ctrl-C a signal while the door waits.
void RefreshLine() {
  DisarmCarrierNotification();
  Plat().line().CloseForReopen();
  DoorDelay(2);
  PortOpen(DoorLinePort(), session.startup.portStatus, session.bbs.useFossil, session.startup.irq);
  if (session.bbs.useFossil != 0 && session.startup.portStatus != kFossilAnswered) {
    DoorClearScreen(0);
    DoorWrite("Fossil driver not initialized!",
              {.fg = 12, .blink = true, .row = 10, .newLine = true, .centre = Centring::Centred});
    DoorDelay(5);
  }
  if (PortCarrierLost() != 0) DoorCarrierLost();
  ArmCarrierNotification();
  session.bbs.localMode = 0;
}

}  // namespace

std::int32_t DoorSecondsOfDay() {
  return SecondsOfDayNow();
}

int DoorLinePort() {
  return session.bbs.useFossil != 0 && session.bbs.commPort < 1 ? 1 : session.bbs.commPort;
}

namespace {

// Every key is kept for DoorInput, in order: nothing the sysop does runs inside a send. (Read
// on every wake, so that a key waiting on the terminal never makes the wait spin.)
void QueueSysopKeys() {
  for (std::string key = Plat().keyboard().ReadKey(); !key.empty();
       key = Plat().keyboard().ReadKey()) {
    session.run.lastActivitySecs = DoorSecondsOfDay();
    session.run.heldSysopKeys.push_back(std::move(key));
  }
}

}  // namespace

HeldSend DoorWhileLineHeld(int boundMs) {
  // The run is ending (its goodbye) or the line is being reopened: a held send is bounded.
  if (!CarrierNotificationArmed()) {
    Plat().WaitForLineRoom(boundMs);
    QueueSysopKeys();
    return HeldSend::Bounded;
  }
  // What the caller would be shown no longer matters once the visit is ending: the sysop's
  // dump waits in the queue, or a limit has run out. DoorInput ends the visit on its next pass.
  if (HeldVisitEnding()) return HeldSend::GiveUp;
  Clock& clock = Plat().clock();
  // One sleep to the next thing that falls due (the status refresh, the idle limit); room on
  // the line, a sysop's key, the monitor, a hang-up or a signal end it early.
  const std::int64_t statusDue = session.run.heldStatusMs + kHeldStatusRefreshSecs * 1000LL;
  const std::int32_t idleLeft = IdleLimitSecs() + 1 - IdleSeconds(session.run.lastActivitySecs);
  const std::int64_t idleDue = clock.MonotonicMs() + std::max<std::int32_t>(idleLeft, 1) * 1000LL;
  const std::int64_t sleep = std::min(statusDue, idleDue) - clock.MonotonicMs();
  Plat().WaitForLineRoom(static_cast<int>(std::clamp<std::int64_t>(sleep, 1, kHeldLongestMs)));
  // The hang-up watch: a signal's or the line's notification is acted on here, as at every
  // event point; the carrier-loss exit sends nothing to the caller.
  PollDoorEvents();
  // The status bar's minute counts are what the time limit looks at.
  if (clock.MonotonicMs() - session.run.heldStatusMs >= kHeldStatusRefreshSecs * 1000LL) {
    session.run.heldStatusMs = clock.MonotonicMs();
    DoorStatusLine();
  }
  QueueSysopKeys();
  return HeldVisitEnding() ? HeldSend::GiveUp : HeldSend::Wait;
}

void DoorCheckTime(std::int32_t lastActivity) {
  const std::int32_t idle = IdleSeconds(lastActivity);
  CheckLimits(idle);

  if (session.bbs.displayOn == -1)
    Plat().console().SetCursor(session.run.cursorRow, session.run.cursorCol);

  if (!LocalRun() && InRefreshWindow(idle)) RefreshLine();
}

std::int32_t DoorSecondsToTimeCheck(std::int32_t lastActivity) {
  const std::int32_t idle = IdleSeconds(lastActivity);
  const std::int32_t limit = IdleLimitSecs();
  std::int32_t next = idle > limit ? 0 : limit + 1 - idle;
  if (!LocalRun()) {
    for (const RefreshWindow& w : kRefreshWindows) {
      if (idle >= w.from && idle <= w.to) return 0;
      if (idle < w.from && w.from - idle < next) next = w.from - idle;
    }
  }
  return next;
}

void ArmCarrierNotification() {
  ArmCarrierEvent(DoorCarrierLost);
}

void DoorCarrierLost() {
  // Handled once: the exit below may itself stumble over the dead line.
  if (session.run.carrierLost != 0) throw RunEnded{0};
  session.run.carrierLost = 1;
  DisarmCarrierNotification();

  // The caller is gone; only the sysop is told.
  LocalConsole& console = Plat().console();
  if (session.bbs.displayOn == -1) {
    console.SetColour(15, 0);
    console.Clear();
  }
  console.SetColour(12, 0);
  console.SetCursor(10, 20);
  console.Print("Carrier lost ...");
  console.SetColour(11, 0);
  console.Print(" Loading " + session.startup.bbsName);
  console.NewLine();
  DoorExit("N");
}

}  // namespace ct
