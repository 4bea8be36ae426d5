// SPDX-License-Identifier: MIT
// The sysop's function keys: what each does when it comes from the local keyboard.
#include "door/sysop_keys.h"

#include <string>

#include "bbs/bbs.h"
#include "door/chat_shell.h"
#include "door/exit.h"
#include "door/output.h"
#include "door/status_bar.h"
#include "platform/parts.h"
#include "platform/platform.h"

namespace ct {

namespace {

constexpr int kTimeStep = 5;  // minutes per Up or Down arrow

// These are the two kinds for which ToggleSysopFlag changes the flag text.
bool PcboardKind() {
  return session.bbs.dropFileKind == DropFileKind::PcboardSys ||
         session.bbs.dropFileKind == DropFileKind::UsersSys;
}

// Here -1 is on and 0 is off; a value other than -1 counts as off and becomes -1.
void Toggle(std::int16_t& flag) {
  flag = flag == -1 ? 0 : -1;
}

// The help is drawn afresh so that the sysop sees the toggle's new setting.
void ShowKeyHelp() {
  session.run.statusHelpShown = 0;
  DoorStatusHelp();
}

// The text holds one letter or a space, so X followed by N leaves N, not both, and a second N
// leaves a space.
void ToggleSysopFlag(const char* letter) {
  if (PcboardKind()) session.bbs.sysopFlagText = session.bbs.sysopFlagText == letter ? " " : letter;
  if (session.bbs.displayOn == -1) DoorStatusLine();
}

// Each returns true when the key ends the input that is being read.
bool AddTime() {
  // Time is given by lowering the adjustment: two Ups from 0 leave -10, and one Down then makes it
  // -5.
  session.bbs.timeAdjust = static_cast<std::int16_t>(session.bbs.timeAdjust - kTimeStep);
  DoorStatusLine();
  return false;
}
bool SubtractTime() {
  session.bbs.timeAdjust = static_cast<std::int16_t>(session.bbs.timeAdjust + kTimeStep);
  DoorStatusLine();
  return false;
}
bool RaiseLevel() {
  ++session.bbs.securityLevel;
  DoorStatusLine();
  return false;
}
bool LowerLevel() {
  --session.bbs.securityLevel;
  DoorStatusLine();
  return false;
}
bool ToggleHelp() {
  DoorStatusHelp();
  return false;
}
bool TogglePrinter() {
  Toggle(session.bbs.printerOn);
  ShowKeyHelp();
  return false;
}
bool TogglePageBell() {
  Toggle(session.bbs.pageBellOn);
  ShowKeyHelp();
  return false;
}
bool ToggleCallerAlarm() {
  Toggle(session.bbs.callerAlarmOn);
  ShowKeyHelp();
  return false;
}
bool Shell() {
  DoorShell();
  return false;
}
bool Dump() {
  // DoorExit does not return, so no result follows it.
  DoorExit("Y");
}
bool LocalDisplay() {
  DoorToggleLocalDisplay();
  return false;
}
bool Chat() {
  // F10 pressed during a chat does nothing, so chats do not nest.
  if (session.run.chatActive != 1) DoorChat();
  return false;
}
bool FlagX() {
  ToggleSysopFlag("X");
  return false;
}
bool FlagN() {
  ToggleSysopFlag("N");
  return false;
}
// The one effect that can return true: during a chat it leaves an ESC character as the input for
// the reader to find.
bool EndChatLine() {
  if (session.run.chatActive != 1) return false;
  session.run.lastInput = std::string(1, '\x1b');
  return true;
}

// DoorSysopKey runs the first row whose code matches, so a second row with the same code would not
// be reached.
struct SysopKey {
  std::uint16_t code;
  bool (*effect)();
};
constexpr SysopKey kSysopKeys[] = {
    {key::kUp, AddTime},        {key::kDown, SubtractTime}, {key::kRight, RaiseLevel},
    {key::kLeft, LowerLevel},   {key::kHome, ToggleHelp},   {key::kF3, TogglePrinter},
    {key::kF4, TogglePageBell}, {key::kF5, Shell},          {key::kF7, ToggleCallerAlarm},
    {key::kF8, Dump},           {key::kF9, LocalDisplay},   {key::kF10, Chat},
    {key::kAltX, FlagX},        {key::kAltN, FlagN},        {key::kEsc, EndChatLine},
};

}  // namespace

bool DoorSysopKey() {
  const auto code = static_cast<std::uint16_t>(session.run.keyCode);
  for (const SysopKey& k : kSysopKeys) {
    if (k.code == code) return k.effect();
  }
  return false;
}

void DoorToggleLocalDisplay() {
  LocalConsole& local = Plat().console();
  if (session.bbs.displayOn != 0) {
    DoorHideLocalScreen();
    session.bbs.displayOn = 0;
    // With the bar gone, all 25 rows scroll again.
    local.SetScrollRegion(1, 25);
    local.SetColour(7, 0);
    local.SetCursor(1, 1);
    local.Clear();
    return;
  }
  // Set before DoorStatusLine is called below, which draws the caller data only when this is -1.
  session.bbs.displayOn = -1;
  local.SetColour(0, 7);
  for (int row = 24; row <= 25; ++row) {
    local.SetCursor(row, 1);
    local.Print(std::string(80, ' '));
  }
  local.SetColour(7, 0);
  // Scrolling stops at row 23, so that door output cannot push the bar off rows 24 and 25.
  local.SetScrollRegion(1, 23);
  local.SetCursor(1, 1);
  DoorStatusLine();
}

}  // namespace ct
