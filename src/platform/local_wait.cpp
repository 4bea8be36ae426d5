// SPDX-License-Identifier: MIT
// The local pause shared by the trap, the start-up messages and the readers' failures.
#include "platform/local_wait.h"

#include <algorithm>
#include <cstdint>

#include "platform/platform.h"

namespace ct {

void WaitOrLocalKey(int seconds) {
  // Bytes from the caller also end the platform's wait; they do not end this one, and while
  // they wait unread the pause goes on in steps this long rather than spinning.
  constexpr int kCallerBytesStepMs = 50;
  Clock& clock = Plat().clock();
  const std::int64_t until = clock.MonotonicMs() + seconds * 1000LL;
  for (;;) {
    if (!Plat().keyboard().ReadKey().empty()) return;
    const std::int64_t start = clock.MonotonicMs();
    const std::int64_t left = until - start;
    if (left <= 0) return;
    // One sleep to the end, unless a key or the caller's bytes end it first.
    Plat().WaitForInput(static_cast<int>(left));
    if (!Plat().keyboard().ReadKey().empty()) return;
    const std::int64_t rest = until - clock.MonotonicMs();
    if (rest > 0) clock.SleepMs(static_cast<int>(std::min<std::int64_t>(rest, kCallerBytesStepMs)));
  }
}

}  // namespace ct
