// SPDX-License-Identifier: MIT
// Sysop chat with the caller, and the sysop's shell on the local machine.
#include "door/chat_shell.h"

#include <string>

#include "bbs/bbs.h"
#include "door/input.h"
#include "door/output.h"
#include "door/prompts.h"
#include "door/status_bar.h"
#include "door/time_guard.h"
#include "platform/parts.h"
#include "platform/platform.h"

namespace ct {

namespace {

constexpr int kMinutesPerDay = 1440;
constexpr int kChatEchoFg = 10;  // light green
const std::string kEsc(1, '\x1b');

std::string ClockHoursMinutes() {
  return TimeText().substr(0, 5);
}

int MinuteOfDay() {
  const TimeOfDay now = Plat().clock().Now();
  return now.hour * 60 + now.minute;
}

// What a chat or a shell interrupts and puts back afterwards.
struct InterruptedScreen {
  ScreenImage image{};
  std::int16_t row = 1;
  std::int16_t col = 1;
  std::string input;

  InterruptedScreen() {
    DoorSaveScreen(image);
    row = session.run.cursorRow;
    col = session.run.cursorCol;
    input = session.run.lastInput;
  }

  // After a pause for ENTER, the caller's screen comes back where it was, the
  // cursor on the half-typed line, so the interrupted input simply goes on.
  void Resume() const {
    DoorPressEnter();
    DoorRestoreScreen(image);
    session.run.cursorRow = row;
    session.run.cursorCol = col;
    DoorWrite("", {.row = row, .col = col});
    session.run.lastInput = input;
  }
};

}  // namespace

void DoorChat() {
  if (session.run.chatActive == 1) return;
  // Saved before the display is forced on: with it off, the caller's screen is the copy
  // kept apart from the local one.
  const InterruptedScreen interrupted;
  const std::int16_t savedDisplay = session.bbs.displayOn;
  session.bbs.displayOn = -1;  // the sysop always sees the chat

  DoorClearScreen(0);
  DoorWrite("Sysop CHAT active at " + ClockHoursMinutes(), {.newLine = true});
  const int startMinute = MinuteOfDay();

  session.run.chatActive = 1;
  session.run.cursorRow = 3;
  session.run.cursorCol = 1;
  do {
    Plat().console().SetCursor(session.run.cursorRow, session.run.cursorCol);
    DoorInput({.echoFg = kChatEchoFg});
  } while (session.run.lastInput != kEsc);

  session.run.lastInput.clear();
  DoorNewLine(2);
  DoorWrite("Sysop CHAT ended at " + ClockHoursMinutes(), {.newLine = true});

  // The chat's minutes are given back; a chat that ran past midnight still lasted
  // forward in time.
  int chatMinutes = MinuteOfDay() - startMinute;
  if (chatMinutes < 0) chatMinutes += kMinutesPerDay;
  session.bbs.timeAdjust = static_cast<std::int16_t>(session.bbs.timeAdjust - chatMinutes);
  DoorStatusLine();

  session.run.chatActive = 0;
  session.bbs.displayOn = savedDisplay;
  if (session.bbs.displayOn == 0) {
    LocalConsole& console = Plat().console();
    console.SetColour(7, 0);
    console.SetScrollRegion(1, 25);
    console.Clear();
  }
  interrupted.Resume();
}

void DoorShell() {
  const InterruptedScreen interrupted;

  DoorNewLine(1);
  DoorWrite("Sysop has exited to DOS ...", {.fg = 12, .newLine = true});
  DoorNewLine(1);

  LocalConsole& console = Plat().console();
  console.SetScrollRegion(1, 25);
  console.Clear();
  Plat().RunShell();
  console.Clear();
  // The door's output scrolls above the status bar again (the whole screen when the
  // sysop has the local display off), as before the shell.
  console.SetScrollRegion(1, session.bbs.displayOn == -1 ? 23 : 25);
  console.Repaint();

  session.run.lastActivitySecs = DoorSecondsOfDay();

  DoorClearScreen(0);
  DoorNewLine(2);
  DoorWrite("I'm back. Thanks for waiting!",
            {.fg = 11, .newLine = true, .centre = Centring::Centred});
  interrupted.Resume();
}

}  // namespace ct
