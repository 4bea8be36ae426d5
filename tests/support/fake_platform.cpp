// SPDX-License-Identifier: MIT
// The fake platform's clock, keys, line and script.
#include "support/fake_platform.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <stdexcept>

namespace ct::test {

namespace {
// Plays the outside world to a door under test in fake time. The clock stands still until a sleep
// or a wait advances it, and the date follows when it passes midnight. A wait that finds no input
// pending takes steps from the script, which put bytes on the line, queue local keys, drop the
// carrier, run a check or let time pass. The line keeps what the door sends and mirrors it on a
// screen model, whose cursor supplies the answer to a position probe.
constexpr std::int64_t kDayMs = 24LL * 3600 * 1000;

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}
}  // namespace

TimeOfDay FakeClock::Now() {
  const std::int64_t s = msOfDay_ / 1000;
  // Whole units are peeled off by division: 45296789 ms is 45296 s, which gives 12:34:56 and 789
  // ms.
  return {static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60), static_cast<int>(s % 60),
          static_cast<int>(msOfDay_ % 1000)};
}

CalendarDate FakeClock::Today() {
  return date_;
}

void FakeClock::Set(CalendarDate date, int hour, int minute, int second) {
  date_ = date;
  msOfDay_ = (hour * 3600LL + minute * 60LL + second) * 1000;
}

void FakeClock::Advance(std::int64_t ms) {
  monotonicMs_ += ms;
  msOfDay_ += ms;
  // A loop, since one step may span several days. From 28 February 1996, 23:59:59, 2000 ms lead to
  // 29 February, 00:00:01, as 1996 is a leap year.
  while (msOfDay_ >= kDayMs) {
    msOfDay_ -= kDayMs;
    if (++date_.day > DaysInMonth(date_.year, date_.month)) {
      date_.day = 1;
      if (++date_.month > 12) {
        date_.month = 1;
        ++date_.year;
      }
    }
  }
}

std::string FakeKeyboard::ReadKey() {
  if (keys.empty()) return "";
  std::string k = keys.front();
  keys.pop_front();
  return k;
}

bool FakeLine::Open(int, LineMode mode, int, std::int16_t& status) {
  open = true;
  ++opens;
  lastMode = mode;
  status = mode == LineMode::Fossil ? 6484 : 0;
  return true;
}

bool FakeLine::Send(std::string_view bytes) {
  if (!open || !carrier) return false;
  received.append(bytes);
  screen.Feed(bytes);
  // The screen has taken the bytes by now, so the reply names the cursor position after them. It
  // joins pending and is read like typed input.
  if (answersProbe && bytes.find("\x1b[6n") != std::string_view::npos) {
    pending += "\x1b[" + std::to_string(screen.CursorRow()) + ";" +
               std::to_string(screen.CursorCol()) + "R";
  }
  return true;
}

int FakeLine::ReadByte() {
  if (!open || pending.empty()) return -1;
  const auto b = static_cast<unsigned char>(pending.front());
  pending.erase(0, 1);
  return b;
}

bool FakeLine::InputWaiting() {
  return open && carrier && !pending.empty();
}

FakePlatform::FakePlatform() = default;

void FakePlatform::WaitForInput(int ms) {
  ++waits;
  if (!lineImpl.pending.empty() || !keyboardImpl.keys.empty()) return;
  RunScript(ms);
}

// Leaves the script and the wait count alone. A negative ms becomes 0, because poll would take it
// as no time limit.
void FakePlatform::WaitForHangUpOr(int fd, int ms) {
  const auto realMs = [] {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  };
  const std::int64_t start = realMs();
  pollfd p{fd, POLLIN, 0};
  (void)poll(&p, 1, std::max(ms, 0));
  clockImpl.Advance(realMs() - start);
}

void FakePlatform::WaitForCaller(int ms) {
  ++waits;
  if (!lineImpl.pending.empty()) return;
  RunScript(ms);
}

void FakePlatform::RunScript(int ms) {
  while (!script.empty()) {
    ScriptStep& step = script.front();
    switch (step.kind) {
      case ScriptStep::Kind::Caller:
        lineImpl.pending += step.bytes;
        script.pop_front();
        return;
      case ScriptStep::Kind::Typed:
        if (lineImpl.open) {
          lineImpl.pending += step.bytes;
        } else {
          for (char c : step.bytes) keyboardImpl.keys.emplace_back(1, c);
        }
        script.pop_front();
        return;
      case ScriptStep::Kind::Sysop:
        keyboardImpl.keys.push_back(step.bytes);
        script.pop_front();
        return;
      case ScriptStep::Kind::HangUp:
        lineImpl.carrier = false;
        script.pop_front();
        return;
      case ScriptStep::Kind::Check: {
        // The check is moved out before its step is popped, since step refers into the deque. The
        // loop then goes on, so a check uses up no wait and no fake time.
        auto check = std::move(step.check);
        script.pop_front();
        check();
        continue;
      }
      case ScriptStep::Kind::Idle: {
        // A long idle step is spread over several waits: 250 ms met by waits of 100 ms passes as
        // 100, 100 and 50.
        const std::int64_t slice = std::min<std::int64_t>(step.ms, ms);
        clockImpl.Advance(slice);
        step.ms -= slice;
        if (step.ms <= 0) script.pop_front();
        return;
      }
    }
  }
  // Only waits after the script's end count towards the limit; Idle steps do not. The throw stops
  // a program that would wait forever.
  idleSpentMs += ms;
  if (idleSpentMs > idleLimitMs)
    throw std::runtime_error("visit script ran out and the door never ended");
  clockImpl.Advance(ms);
}

std::optional<std::string> FakePlatform::GetEnv(const std::string& name) {
  auto it = env.find(name);
  if (it == env.end()) return std::nullopt;
  return it->second;
}

int FakePlatform::RunShell() {
  ++shells;
  if (onShell) onShell();
  return 0;
}

}  // namespace ct::test
