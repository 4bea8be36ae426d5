// The local pause shared by the trap, the start-up messages and the readers' failures.
#include "platform/local_wait.h"

#include <algorithm>
#include <cstdint>

#include "platform/platform.h"

namespace ct {

void DoorWaitOrLocalKey(int seconds) {
  constexpr int kKeyPollMs = 50;
  Clock& clock = Plat().clock();
  const std::int64_t until = clock.MonotonicMs() + seconds * 1000LL;
  for (;;) {
    if (!Plat().keyboard().ReadKey().empty()) return;
    const std::int64_t start = clock.MonotonicMs();
    const std::int64_t left = until - start;
    if (left <= 0) return;
    const auto slice = static_cast<int>(std::min<std::int64_t>(left, kKeyPollMs));
    Plat().WaitForInput(slice);
    if (!Plat().keyboard().ReadKey().empty()) return;
    // Bytes from the caller also end the platform's wait; they do not end this one.
    const std::int64_t waited = clock.MonotonicMs() - start;
    if (waited < slice) clock.SleepMs(static_cast<int>(slice - waited));
  }
}

}  // namespace ct
