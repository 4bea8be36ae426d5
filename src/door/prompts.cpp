// SPDX-License-Identifier: MIT
// The two standard pauses: Press ENTER, and Press ENTER or E.
#include "door/prompts.h"

#include <string>

#include "bbs/bbs.h"
#include "door/input.h"
#include "door/output.h"

namespace ct {

namespace {

constexpr int kPromptRow = 23;

bool Ansi() {
  return session.bbs.ansiDetected == -1;
}

// In ANSI mode the prompt row is wiped afterwards and the cursor goes back where it was,
// so the screen above the prompt is left as it was.
struct KeptCursor {
  std::int16_t row = session.run.cursorRow;
  std::int16_t col = session.run.cursorCol;
  void Restore() const {
    DoorClearToEol(kPromptRow, 1, 0);
    session.run.cursorRow = row;
    session.run.cursorCol = col;
  }
};

}  // namespace

void DoorPressEnter() {
  if (session.run.cursorRow == kPromptRow) DoorNewLine(1);
  const KeptCursor kept;
  if (Ansi()) {
    DoorClearToEol(kPromptRow, 1, 0);
    DoorWrite(" Press (%}ENTER}) to Continue ",
              {.fg = 12, .row = kPromptRow, .centre = Centring::Centred, .markup = true});
  } else {
    if (session.run.cursorRow < kPromptRow) DoorNewLine(1);
    DoorWrite(std::string(27, ' ') + " Press (ENTER) to Continue ");
  }
  session.run.skipInputNewLine = 1;
  DoorInput({.maxLen = 80, .promptFg = 11, .echo = false});
  if (Ansi()) kept.Restore();
}

void DoorPressEnterOrExit() {
  if (session.run.cursorRow == kPromptRow) {
    DoorNewLine(1);
  } else if (Ansi()) {
    DoorClearToEol(kPromptRow, 1, 0);
  }
  const KeptCursor kept;
  if (Ansi()) {
    DoorWrite(" Press (%}ENTER}) to Continue or (%}E}) to Exit ",
              {.fg = 12, .row = kPromptRow, .centre = Centring::Centred, .markup = true});
  } else {
    if (session.run.cursorRow < kPromptRow) DoorNewLine(1);
    DoorWrite(std::string(20, ' ') + "Press (ENTER) to Continue or (E) to Exit", {.newLine = true});
  }
  session.run.skipInputNewLine = 1;
  DoorInput({.maxLen = 1, .echoFg = 10, .autoReturn = true, .promptFg = 11, .echo = false});
  if (Ansi()) kept.Restore();
}

}  // namespace ct
