// SPDX-License-Identifier: MIT
// A caller run as start-up leaves it, for tests of the runtime's guards and exits.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>

#include "base/fault.h"
#include "bbs/door_session.h"
#include "bbs/serial_port.h"
#include "door/time_guard.h"
#include "support/visit.h"

namespace ct::test {

// Keys as the local keyboard delivers them.
inline const std::string kUpKey("\0H", 2);
inline const std::string kF5Key("\0?", 2);
inline const std::string kF10Key("\0D", 2);
inline const std::string kEscKey(1, '\x1b');

struct CallerRun {
  bool ansi = true;
  int fossil = 0;
  int minutesLeftAtStart = 60;
  DropFileKind kind = DropFileKind::GtUserBbs;  // a kind that writes nothing back
};

// A remote caller on an open line, the status bar shown, the clock as the visit left it.
inline void StartCallerRun(Visit& visit, const CallerRun& run = {}) {
  // A loss raised on a dead line after an earlier run disarmed the notification must not
  // reach this run: let it through once while the handler only ends.
  if (CarrierLossPending()) {
    session.run.carrierLost = 1;
    ArmCarrierNotification();
    try {
      PollDoorEvents();
    } catch (const RunEnded&) {
    }
    DisarmCarrierNotification();
    session.run.carrierLost = 0;
  }
  session.game.programName = "Cherrytumbler";
  session.game.programVersion = "2.3";
  session.startup.bbsName = "Test BBS";
  session.bbs.userName = "Jane Caller";
  session.bbs.firstName = "Jane";
  session.bbs.sysopFirstName = "Sam";
  session.bbs.sysopName = "Sam Sysop";
  session.startup.commandLine = "DOOR.CFG";
  session.bbs.connectSpeedText = "38400";
  session.bbs.portSpeedText = "38400";
  session.bbs.commPort = 1;
  session.bbs.useFossil = static_cast<std::int16_t>(run.fossil);
  session.bbs.localMode = 0;
  session.bbs.displayOn = -1;
  session.bbs.ansiDetected = run.ansi ? -1 : 0;
  session.bbs.graphicsOn = run.ansi ? -1 : 0;
  session.startup.escText = "\x1b";
  session.startup.crlfText = "\r\n";
  session.startup.spaceText = " ";
  session.run.cursorRow = 1;
  session.run.cursorCol = 1;
  session.bbs.securityLevel = 20;
  session.bbs.timesOn = 5;
  session.bbs.dropFileKind = run.kind;

  const TimeOfDay now = visit.fake.clockImpl.Now();
  const int minute = now.hour * 60 + now.minute;
  session.startup.doorStartMinute = static_cast<std::int16_t>(minute);
  session.bbs.logonMinute = static_cast<std::int16_t>(minute);
  session.bbs.minutesLeftAtStart = static_cast<std::int16_t>(run.minutesLeftAtStart);
  session.bbs.minutesLeft = static_cast<std::int16_t>(run.minutesLeftAtStart);
  session.run.lastActivitySecs = now.hour * 3600 + now.minute * 60 + now.second;

  visit.fake.consoleImpl.SetScrollRegion(1, 23);
  PortOpen(session.bbs.commPort, session.startup.portStatus, session.bbs.useFossil,
           session.startup.irq);
  ArmCarrierNotification();
}

// Script steps that let nobody type until targetMs on the monotonic clock, however long
// the door itself sleeps in between: short idle slices, each followed by a new look at
// the clock.
inline constexpr std::int64_t kIdleSliceMs = 50;
inline ScriptStep IdleUntilStep(Visit& visit, std::int64_t targetMs) {
  return {ScriptStep::Kind::Check, "", 0, [&visit, targetMs] {
            const std::int64_t left = targetMs - visit.fake.clockImpl.MonotonicMs();
            if (left <= 0) return;
            visit.fake.script.push_front(IdleUntilStep(visit, targetMs));
            visit.fake.script.push_front(
                ScriptStep{ScriptStep::Kind::Idle, "", std::min(left, kIdleSliceMs), {}});
          }};
}

// Nobody types until `seconds` after baseMs.
inline void IdleUntil(Visit& visit, std::int64_t baseMs, double seconds) {
  visit.fake.script.push_back(
      IdleUntilStep(visit, baseMs + static_cast<std::int64_t>(std::llround(seconds * 1000))));
}

// Keys typed on the local keyboard, one script step each.
inline void SysopTypes(Visit& visit, const std::string& keys) {
  for (char c : keys) visit.Sysop(std::string(1, c));
}

// The row of a screen whose text contains what, or 0.
inline int RowWith(const ScreenModel& screen, const std::string& what) {
  for (int row = 1; row <= ScreenModel::kRows; ++row) {
    if (screen.RowText(row).find(what) != std::string::npos) return row;
  }
  return 0;
}

}  // namespace ct::test
