// SPDX-License-Identifier: MIT
// Door input: the one place the door waits, reading keys from the caller and the sysop.
#pragma once

#include <string>

namespace ct {

// What a DoorInput asks for; a call names only what differs from these.
struct InputOptions {
  int maxLen = 0;       // 0 or below: no limit
  int timeoutSecs = 0;  // 0: no limit of the call's own; the sign is ignored
  int echoFg = 15;
  int echoBg = 0;
  // At maxLen: true ends the input, false rings the bell for every further key.
  bool autoReturn = false;
  // Written with the colour markup; an empty one with row and col 0 only positions.
  std::string prompt = "";
  int promptFg = 15;
  int promptBg = 0;
  int row = 0;  // 0: the runtime cursor's row
  int col = 0;  // 0: the runtime cursor's column
  bool echo = true;
};

// Result in session.run.lastInput: the typed text, "-1" when timeoutSecs ran out,
// or ESC when the sysop ended a chat line.
void DoorInput(const InputOptions& options = {});

void DoorKeyCode(const std::string& key);
// Discards what the caller has typed ahead (which 1, or anything but 2). The sysop's keys
// are never discarded: 2 does nothing, and the next DoorInput serves them.
void DoorFlushInput(int which);
void DoorLocalBackspace(int& row, int& col);

}  // namespace ct
