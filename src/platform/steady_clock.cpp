// SPDX-License-Identifier: MIT
// The machine's one monotonic clock in milliseconds, and a Clock that reads it.
#include "platform/steady_clock.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <ctime>

namespace ct {

namespace {

// Keeps two kinds of time apart: Now and Today read local wall-clock time, which jumps when the
// system clock is set, while SteadyMs only moves forward and suits deadlines and intervals.
std::tm LocalNow() {
  const time_t t = time(nullptr);
  std::tm lt{};
  localtime_r(&t, &lt);
  return lt;
}

class PlainClock : public Clock {
 public:
  TimeOfDay Now() override {
    const std::tm lt = LocalNow();
    // tm_sec can be 60 in a leap second, so it is held at 59.
    return {lt.tm_hour, lt.tm_min, std::min(lt.tm_sec, 59)};
  }
  CalendarDate Today() override {
    const std::tm lt = LocalNow();
    return {lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday};
  }
  std::int64_t MonotonicMs() override { return SteadyMs(); }
  // A negative timeout would make poll wait without end, so it becomes 0.
  void SleepMs(int ms) override { poll(nullptr, 0, std::max(ms, 0)); }
};

}  // namespace

std::int64_t SteadyMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

Clock& SteadyClock() {
  static PlainClock clock;
  return clock;
}

}  // namespace ct
