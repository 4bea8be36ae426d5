// Time limits and carrier watch: the inactivity timeout, the caller's time, the line refresh.
#include "door/time_guard.h"

#include <string>

#include "base/fault.h"
#include "bbs/door_session.h"
#include "bbs/serial_port.h"
#include "door/exit.h"
#include "door/input.h"
#include "door/output.h"
#include "door/status_bar.h"
#include "door/sysop_keys.h"
#include "platform/local_console.h"
#include "platform/platform.h"

namespace ct {

namespace {

constexpr std::int32_t kSecondsPerDay = 86400;
constexpr std::int16_t kShortestIdleLimit = 60;
constexpr std::int16_t kDefaultIdleLimit = 300;
constexpr int kLeastMinutesLeft = 2;
constexpr std::int16_t kFossilAnswered = 0x1954;
constexpr int kHeldSliceMs = 100;
constexpr std::int32_t kHeldStatusRefreshSecs = 30;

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
  const int limit = session.idleTimeoutSecs;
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

void CheckLimits(std::int32_t idle) {
  if (session.idleTimeoutSecs < kShortestIdleLimit) session.idleTimeoutSecs = kDefaultIdleLimit;
  if (idle > session.idleTimeoutSecs) TimeOutIdleCaller();
  if (session.minutesLeft < kLeastMinutesLeft) EndUsedUpTime();
}

// The line is closed and opened again, but a terminal line keeps the door's raw settings
// throughout: the BBS's cooked ones would echo the caller's keys, turn Enter into a line
// feed and make Ctrl-C a signal while the door waits.
void RefreshLine() {
  DisarmCarrierNotification();
  Plat().line().CloseForReopen();
  DoorDelay(2);
  PortOpen(DoorLinePort(), session.portStatus, session.useFossil, session.irq);
  if (session.useFossil != 0 && session.portStatus != kFossilAnswered) {
    DoorClearScreen(0);
    DoorWrite("Fossil driver not initialized!",
              {.fg = 12, .blink = true, .row = 10, .newLine = true, .centre = Centring::Centred});
    DoorDelay(5);
  }
  if (PortCarrierLost() != 0) DoorCarrierLost();
  ArmCarrierNotification();
  session.localMode = 0;
}

}  // namespace

std::int32_t DoorSecondsOfDay() {
  return SecondsOfDayNow();
}

int DoorLinePort() {
  return session.useFossil != 0 && session.commPort < 1 ? 1 : session.commPort;
}

bool DoorWhileLineHeld() {
  static bool inside = false;
  if (inside || !CarrierNotificationArmed()) return false;
  struct Inside {
    Inside() { inside = true; }
    ~Inside() { inside = false; }
  } guard;
  Clock& clock = Plat().clock();
  clock.SleepMs(kHeldSliceMs);
  PollDoorEvents();
  // The status bar's minute counts are what the time limit looks at.
  if (clock.MonotonicMs() - session.heldStatusMs >= kHeldStatusRefreshSecs * 1000LL) {
    session.heldStatusMs = clock.MonotonicMs();
    DoorStatusLine();
  }
  const std::string key = Plat().keyboard().ReadKey();
  if (!key.empty()) {
    session.lastActivitySecs = DoorSecondsOfDay();
    DoorKeyCode(key);
    DoorSysopKey();
  }
  CheckLimits(IdleSeconds(session.lastActivitySecs));
  return true;
}

void DoorCheckTime(std::int32_t lastActivity) {
  const std::int32_t idle = IdleSeconds(lastActivity);
  CheckLimits(idle);

  if (session.displayOn == -1) Plat().console().SetCursor(session.cursorRow, session.cursorCol);

  const bool localRun = session.localMode != 0 && session.connectSpeedText == "LOCAL";
  if (!localRun && InRefreshWindow(idle)) RefreshLine();
}

void ArmCarrierNotification() {
  ArmCarrierEvent(DoorCarrierLost);
}

void DoorCarrierLost() {
  // Handled once: the exit below may itself stumble over the dead line.
  if (session.carrierLost != 0) throw DoorEnded{0};
  session.carrierLost = 1;
  DisarmCarrierNotification();

  // The caller is gone; only the sysop is told.
  LocalConsole& console = Plat().console();
  if (session.displayOn == -1) {
    console.SetColour(15, 0);
    console.Clear();
  }
  console.SetColour(12, 0);
  console.SetCursor(10, 20);
  console.Print("Carrier lost ...");
  console.SetColour(11, 0);
  console.Print(" Loading " + session.bbsName);
  console.NewLine();
  DoorExit("N");
}

}  // namespace ct
