// SPDX-License-Identifier: MIT
// The sysop's terminal: raw mode while the door runs, left exactly as it was found on every way
// out.
#pragma once

#include <termios.h>

#include <string>
#include <string_view>

#include "platform/local_console.h"

namespace ct {

class PosixTerminal : public TerminalSink {
 public:
  // keyboardFd: where the sysop's keys come from (-1: none); screenFd: where the mirror goes.
  // ownsFds: the descriptors were opened for this terminal and are closed with it.
  PosixTerminal(int keyboardFd, int screenFd, bool ownsFds);
  ~PosixTerminal() override;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  void Write(std::string_view bytes) override;
  bool Utf8() const override { return utf8_; }

  int keyboardFd() const { return keyboardFd_; }
  int screenFd() const { return screenFd_; }
  // The terminal's size in rows and columns; false when it does not say.
  bool Size(int& rows, int& cols) const;
  // The terminal as it was found, for a program the sysop runs; Resume makes it raw again.
  void Suspend();
  void Resume();
  // The screen row under which the cursor is left at the end.
  void SetFinalRow(int row) { finalRow_ = row; }

 private:
  void Restore();
  int keyboardFd_;
  int screenFd_;
  int modeFd_ = -1;  // the descriptor whose termios are changed
  bool ownsFds_;
  bool utf8_ = false;
  bool haveSaved_ = false;
  bool dead_ = false;
  bool suspended_ = false;
  termios saved_{};
  termios raw_{};
  int emergencySlot_ = -1;
  int textSlot_ = -1;
  int finalRow_ = 25;
};

// True when the locale of the environment uses UTF-8 as its character set.
bool LocaleIsUtf8();

}  // namespace ct
