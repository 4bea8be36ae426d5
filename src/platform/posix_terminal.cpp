// SPDX-License-Identifier: MIT
// Raw mode, the mirror's byte writer and the put-back of the sysop's terminal.
#include "platform/posix_terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <string>

#include "platform/emergency_restore.h"

namespace ct {

namespace {

// Attributes, scroll region and cursor as a shell expects them; the cursor position follows.
constexpr char kResetText[] = "\x1b[0m\x1b[r\x1b[?25h";
// What a dying process can write without knowing where the screen content ends.
constexpr char kEmergencyText[] = "\x1b[0m\x1b[r\x1b[?25h\x1b[25;1H\r\n";
constexpr int kWriteWaitMs = 2000;

termios RawFrom(const termios& cooked) {
  termios t = cooked;
  t.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // No ISIG: Ctrl-C and friends are the sysop's keys, not signals.
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // Reads return at once; they only follow a poll that said bytes are there.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  return t;
}

}  // namespace

bool LocaleIsUtf8() {
  const char* previous = std::setlocale(LC_CTYPE, nullptr);
  const std::string keep = previous != nullptr ? previous : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    const char* codeset = nl_langinfo(CODESET);
    utf8 = codeset != nullptr &&
           (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  }
  // The rest of the program keeps byte semantics whatever the locale says.
  std::setlocale(LC_CTYPE, keep.c_str());
  return utf8;
}

PosixTerminal::PosixTerminal(int keyboardFd, int screenFd, bool ownsFds)
    : keyboardFd_(keyboardFd), screenFd_(screenFd), ownsFds_(ownsFds) {
  utf8_ = LocaleIsUtf8();
  if (keyboardFd_ >= 0 && isatty(keyboardFd_)) {
    modeFd_ = keyboardFd_;
  } else if (screenFd_ >= 0 && isatty(screenFd_)) {
    modeFd_ = screenFd_;
  }
  if (modeFd_ >= 0 && tcgetattr(modeFd_, &saved_) == 0) {
    haveSaved_ = true;
    raw_ = RawFrom(saved_);
    // The reset text goes where the screen is, the settings to the terminal they came from.
    const bool oneFd = screenFd_ == modeFd_;
    if (!oneFd && screenFd_ >= 0) {
      textSlot_ = RegisterEmergencyRestore(screenFd_, nullptr, -1, kEmergencyText);
    }
    emergencySlot_ =
        RegisterEmergencyRestore(modeFd_, &saved_, -1, oneFd ? kEmergencyText : nullptr);
    tcsetattr(modeFd_, TCSANOW, &raw_);
  }
}

PosixTerminal::~PosixTerminal() {
  Restore();
  if (ownsFds_) {
    if (keyboardFd_ >= 0) close(keyboardFd_);
    if (screenFd_ >= 0 && screenFd_ != keyboardFd_) close(screenFd_);
  }
}

void PosixTerminal::Restore() {
  std::string text = kResetText;
  const int row = finalRow_ < 1 ? 1 : finalRow_;
  text += "\x1b[" + std::to_string(row) + ";1H\r\n";
  Write(text);
  if (haveSaved_) tcsetattr(modeFd_, TCSANOW, &saved_);
  ReleaseEmergencyRestore(emergencySlot_);
  ReleaseEmergencyRestore(textSlot_);
  emergencySlot_ = textSlot_ = -1;
  haveSaved_ = false;
}

void PosixTerminal::Write(std::string_view bytes) {
  if (dead_ || screenFd_ < 0) return;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(screenFd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd p{screenFd_, POLLOUT, 0};
      if (poll(&p, 1, kWriteWaitMs) > 0 && (p.revents & POLLOUT) != 0) continue;
    }
    // The terminal went away (hung up, closed) or stopped taking bytes: the mirror stops,
    // the door goes on.
    dead_ = true;
    return;
  }
}

bool PosixTerminal::Size(int& rows, int& cols) const {
  winsize ws{};
  const int fd = screenFd_ >= 0 ? screenFd_ : modeFd_;
  if (fd < 0 || ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) {
    return false;
  }
  rows = ws.ws_row;
  cols = ws.ws_col;
  return true;
}

void PosixTerminal::Suspend() {
  if (suspended_) return;
  suspended_ = true;
  Write(kResetText);
  if (haveSaved_) tcsetattr(modeFd_, TCSANOW, &saved_);
}

void PosixTerminal::Resume() {
  if (!suspended_) return;
  suspended_ = false;
  if (haveSaved_) tcsetattr(modeFd_, TCSANOW, &raw_);
}

}  // namespace ct
