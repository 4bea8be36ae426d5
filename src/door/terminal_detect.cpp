// SPDX-License-Identifier: MIT
// Asking the caller's terminal whether it speaks ANSI: the cursor-position request.
#include "door/terminal_detect.h"

#include <cstdint>

#include "bbs/bbs.h"
#include "platform/platform.h"

namespace ct {

namespace {

constexpr int kAttempts = 2;
constexpr std::int64_t kAnswerWaitMs = 2000;
// A terminal's answer is a dozen bytes; a caller who floods the line cannot keep the
// door reading for ever.
constexpr int kMostBytesRead = 4096;

// The byte that ends a control sequence such as the answer ESC [ row ; column R.
bool EndsSequence(int b) {
  return b >= 0x40 && b <= 0x7E;
}

// Reads what arrives until `until` (monotonic ms) or until `done` says a byte ends the wait;
// false when time or the byte allowance ran out first.
template <typename Done>
bool ReadUntil(std::int64_t until, int& read, Done done) {
  Clock& clock = Plat().clock();
  for (;;) {
    while (read < kMostBytesRead && PortInputWaiting() != 0) {
      ++read;
      if (done(PortReadByte())) return true;
    }
    const std::int64_t left = until - clock.MonotonicMs();
    if (left <= 0 || read >= kMostBytesRead) return false;
    Plat().WaitForCaller(static_cast<int>(left));
  }
}

}  // namespace

void DoorDetectTerminal() {
  if (session.bbs.localMode != 0) {
    session.bbs.ansiDetected = -1;
    return;
  }
  Clock& clock = Plat().clock();
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    PortPurgeInput();
    PortSendText("\x1b[6n");
    const std::int64_t until = clock.MonotonicMs() + kAnswerWaitMs;
    int read = 0;
    if (ReadUntil(until, read, [](int b) { return b == '['; })) {
      session.bbs.ansiDetected = -1;
      // The rest of the answer may still be on its way: it is taken up to its final
      // letter, within the attempt's time, and what else waits is discarded.
      (void)ReadUntil(until, read, EndsSequence);
      PortPurgeInput();
      return;
    }
  }
}

}  // namespace ct
