// SPDX-License-Identifier: MIT
// The installed platform and the clock helpers built on it.
#include "platform/platform.h"

#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace ct {

namespace {
// The pointer is borrowed: nothing here deletes it, so the platform must outlive its use through
// Plat(), on which the clock helpers below rely.
Platform* installed = nullptr;
}

Platform& Plat() {
  if (installed == nullptr) throw std::logic_error("no platform installed");
  return *installed;
}

void InstallPlatform(Platform* platform) {
  installed = platform;
}

void Platform::WaitForHangUpOr(int fd, int ms) {
  // A negative timeout would make poll wait without end, hence the clamp to 0. The result is
  // dropped, so callers check fd themselves.
  pollfd p{fd, POLLIN, 0};
  (void)poll(&p, 1, std::max(ms, 0));
}

std::string TimeText() {
  const TimeOfDay t = Plat().clock().Now();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  return buf;
}

std::string DateText() {
  const CalendarDate d = Plat().clock().Today();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", d.month, d.day, d.year);
  return buf;
}

std::int32_t SecondsOfDayNow() {
  const TimeOfDay t = Plat().clock().Now();
  return t.hour * 3600 + t.minute * 60 + t.second;
}

// Multiplies before dividing, in 64 bits, to keep the fraction: 1000 ms gives 18 ticks, 10000 ms
// gives 182. The cast wraps at 32 bits.
std::uint32_t TickCount() {
  // 1193182 / 65536 ticks a second.
  return static_cast<std::uint32_t>(Plat().clock().MonotonicMs() * 1193182 / 65536000);
}

}  // namespace ct
