// Door input: the one place the door waits, reading keys from the caller and the sysop.
#pragma once

#include <string>

namespace ct {

// Result in session.lastInput: the typed text, "-1" when timeoutSecs ran out,
// or ESC when the sysop ended a chat line.
void DoorInput(int maxLen, int timeoutSecs, int echoFg, int echoBg, int autoReturn,
               const std::string& prompt, int promptFg, int promptBg, int row, int col, int echo);

void DoorKeyCode(const std::string& key);
// 1 the caller's line, 2 the local keyboard, anything else both.
void DoorFlushInput(int which);
void DoorLocalBackspace(int& row, int& col);

}  // namespace ct
