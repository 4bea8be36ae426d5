// SPDX-License-Identifier: MIT
// A platform wrapper that lets a test look at the screens before every sleep and every wait.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace ct::test {

// The local platform, letting the test look at the screen before every sleep and every
// wait for input: the only way to see a message that is shown and then blanked again.
class ObservingPlatform : public Platform {
 public:
  class ObservingClock : public Clock {
   public:
    explicit ObservingClock(ObservingPlatform& owner) : owner_(owner) {}
    TimeOfDay Now() override { return owner_.inner_.clock().Now(); }
    CalendarDate Today() override { return owner_.inner_.clock().Today(); }
    std::int64_t MonotonicMs() override { return owner_.inner_.clock().MonotonicMs(); }
    void SleepMs(int ms) override {
      owner_.observe_();
      owner_.inner_.clock().SleepMs(ms);
    }

   private:
    ObservingPlatform& owner_;
  };

  ObservingPlatform(Platform& inner, std::function<void()> observe)
      : inner_(inner), observe_(std::move(observe)), clock_(*this) {}
  Clock& clock() override { return clock_; }
  LocalKeyboard& keyboard() override { return inner_.keyboard(); }
  SerialLine& line() override { return inner_.line(); }
  LocalConsole& console() override { return inner_.console(); }
  void WaitForInput(int ms) override {
    observe_();
    inner_.WaitForInput(ms);
  }
  void WaitForCaller(int ms) override {
    observe_();
    inner_.WaitForCaller(ms);
  }
  void WaitForHangUpOr(int fd, int ms) override { inner_.WaitForHangUpOr(fd, ms); }
  std::optional<std::string> GetEnv(const std::string& name) override {
    return inner_.GetEnv(name);
  }
  int RunShell() override { return inner_.RunShell(); }
  void AttachLocalScreen(bool lineOwnsStdio) override { inner_.AttachLocalScreen(lineOwnsStdio); }
  bool UseCallerSocket(int fd) override { return inner_.UseCallerSocket(fd); }
  bool CallerLineIsSocket() override { return inner_.CallerLineIsSocket(); }

 private:
  Platform& inner_;
  std::function<void()> observe_;
  ObservingClock clock_;
};

}  // namespace ct::test
