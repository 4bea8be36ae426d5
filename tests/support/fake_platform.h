// SPDX-License-Identifier: MIT
// A platform for tests: a clock that moves only when the program sleeps, scripted keys on
// both sides, and both sides' output kept in screen models.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/local_console.h"
#include "platform/platform.h"
#include "platform/screen_model.h"

namespace ct::test {

class FakeClock : public Clock {
 public:
  TimeOfDay Now() override;
  CalendarDate Today() override;
  std::int64_t MonotonicMs() override { return monotonicMs_; }
  void SleepMs(int ms) override {
    ++sleeps;
    Advance(ms);
  }

  void Set(CalendarDate date, int hour, int minute, int second = 0);
  void Advance(std::int64_t ms);

  int sleeps = 0;  // how many times the program went to sleep

 private:
  CalendarDate date_{1996, 3, 17};
  std::int64_t msOfDay_ = 10 * 3600 * 1000;
  std::int64_t monotonicMs_ = 1000000;
};

class FakeKeyboard : public LocalKeyboard {
 public:
  std::string ReadKey() override;
  void Flush() override { keys.clear(); }
  std::deque<std::string> keys;  // PC key strings that are pending now
};

class FakeLine : public SerialLine {
 public:
  bool Open(int port, LineMode mode, int irq, std::int16_t& status) override;
  void Close() override {
    open = false;
    ++closes;
  }
  bool IsOpen() const override { return open; }
  bool Send(std::string_view bytes) override;
  int ReadByte() override;
  bool InputWaiting() override;
  void PurgeInput() override { pending.clear(); }
  bool CarrierLost() override { return open && !carrier; }

  bool open = false;
  bool carrier = true;
  bool answersProbe = true;  // a real ANSI terminal answers ESC[6n with ESC[row;colR
  int opens = 0;
  int closes = 0;
  LineMode lastMode = LineMode::Uart;
  std::string pending;   // bytes the caller has typed that the door has not read
  std::string received;  // every byte the door sent, in order
  ScreenModel screen;    // what the caller's terminal shows
};

// One step of a script, taken when the program waits for input with nothing pending.
struct ScriptStep {
  // Typed: the caller's line when it is open, else the local keyboard, one key a byte.
  enum class Kind { Caller, Sysop, Typed, Idle, HangUp, Check } kind;
  std::string bytes;    // Caller and Typed: bytes; Sysop: one PC key string
  std::int64_t ms = 0;  // Idle: how long nobody types
  std::function<void()> check;
};

class FakePlatform : public Platform {
 public:
  FakePlatform();
  Clock& clock() override { return clockImpl; }
  LocalKeyboard& keyboard() override { return keyboardImpl; }
  SerialLine& line() override { return lineImpl; }
  LocalConsole& console() override { return consoleImpl; }
  void WaitForInput(int ms) override;
  void WaitForCaller(int ms) override;
  // A real wait on fd (another process's lock, say); the fake clock moves by the time it took.
  void WaitForHangUpOr(int fd, int ms) override;
  std::optional<std::string> GetEnv(const std::string& name) override;
  int RunShell() override;
  // Every descriptor named as the caller's socket is taken for one, unless a test says not.
  bool UseCallerSocket(int fd) override { return fd >= 0 && acceptsCallerSocket; }

  FakeClock clockImpl;
  FakeKeyboard keyboardImpl;
  FakeLine lineImpl;
  LocalConsole consoleImpl;
  std::map<std::string, std::string> env;
  std::deque<ScriptStep> script;
  int shells = 0;
  bool acceptsCallerSocket = true;
  std::function<void()> onShell;
  // A visit whose script has run out is left idle; this bounds how long (fake time).
  std::int64_t idleLimitMs = 2LL * 3600 * 1000;
  std::int64_t idleSpentMs = 0;
  int waits = 0;  // how many times the program waited for input

 private:
  // Takes the script's next step that gives input, or lets ms of idle pass.
  void RunScript(int ms);
};

}  // namespace ct::test
