// SPDX-License-Identifier: MIT
// The door's guards on a real caller's line (a pty, as BBS software hands it over) with the
// fake clock: the idle refresh keeps the line raw, and a send held back by flow control
// waits while the carrier holds, the sysop's keys kept for the input that follows it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>

#include "bbs/door_session.h"
#include "bbs/serial_port.h"
#include "door/input.h"
#include "door/time_guard.h"
#include "platform/posix_serial_line.h"
#include "remote_caller.h"
#include "support/pty_process.h"
#include "support/visit.h"

namespace ct::test {
namespace {

// A pseudo-terminal pair left as BBS software leaves it: cooked, echoing, with signals.
struct CookedPty {
  CookedPty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    grantpt(master);
    unlockpt(master);
    name = ptsname(master);
    slave = open(name.c_str(), O_RDWR | O_NOCTTY);
    EXPECT_GE(slave, 0);
    termios t{};
    tcgetattr(slave, &t);
    t.c_iflag |= ICRNL | IXON;
    t.c_oflag |= OPOST | ONLCR;
    t.c_lflag |= ECHO | ICANON | ISIG | IEXTEN;
    tcsetattr(slave, TCSANOW, &t);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  }
  ~CookedPty() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  termios Settings() const {
    termios t{};
    tcgetattr(slave, &t);
    return t;
  }
  void Write(const std::string& bytes) const {
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // What the door has sent that the caller's end has not read yet.
  std::string Drain() {
    std::string got;
    char buf[4096];
    for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;)
      got.append(buf, static_cast<std::size_t>(n));
    return got;
  }
  void HangUp() {
    close(master);
    master = -1;
  }
  int master = -1;
  int slave = -1;
  std::string name;
};

// The fake clock, with a look at the world every time the door sleeps.
class WatchedClock : public Clock {
 public:
  explicit WatchedClock(FakeClock& inner) : inner_(inner) {}
  TimeOfDay Now() override { return inner_.Now(); }
  CalendarDate Today() override { return inner_.Today(); }
  std::int64_t MonotonicMs() override { return inner_.MonotonicMs(); }
  void SleepMs(int ms) override {
    if (onSleep) onSleep();
    inner_.SleepMs(ms);
  }
  std::function<void()> onSleep;

 private:
  FakeClock& inner_;
};

// The fake platform with the real line on the pty's slave: the standard streams of a
// FOSSIL-mode run, or the device of a directly driven port.
class PtyLinePlatform : public FakePlatform {
 public:
  explicit PtyLinePlatform(int slave)
      : realLine(slave, slave, &clockImpl), watched(clockImpl), slave_(slave) {}
  SerialLine& line() override { return realLine; }
  Clock& clock() override { return watched; }
  // The caller's end acts first (as whenever the door sleeps); room on the line then ends
  // the wait at once, as the real platform's does.
  void WaitForLineRoom(int ms) override {
    watched.SleepMs(std::min(ms, 1));
    pollfd p{slave_, POLLOUT, 0};
    if (ms <= 1 || poll(&p, 1, kRoomLookMs) > 0) return;
    watched.SleepMs(ms - 1);
  }
  PosixSerialLine realLine;
  WatchedClock watched;

 private:
  static constexpr int kRoomLookMs = 20;
  int slave_;
};

bool Raw(const termios& t) {
  return (t.c_lflag & (ECHO | ICANON | ISIG | IEXTEN)) == 0 && (t.c_iflag & ICRNL) == 0;
}

// Runs a caller run of the mode on the pty: the line opened as start-up opens it.
struct RealLineRun {
  explicit RealLineRun(Visit& v, CookedPty& pty, int fossil) : visit(v), platform(pty.slave) {
    if (fossil == 0) setenv("CHERRY_COM1", pty.name.c_str(), 1);
    InstallPlatform(&platform);
    StartCallerRun(v, {.fossil = fossil});
    platform.realLine.SetHeldSendWait(DoorWhileLineHeld);
  }
  ~RealLineRun() {
    platform.realLine.Close();
    DisarmCarrierNotification();
    unsetenv("CHERRY_COM1");
    InstallPlatform(&visit.fake);
  }
  Visit& visit;
  PtyLinePlatform platform;
};

class RealLine : public ::testing::TestWithParam<int> {};

TEST_P(RealLine, TheIdleRefreshKeepsTheLineRawAndEnterAndCtrlCTypedInsideItWork) {
  const int fossil = GetParam();
  Visit v;
  CookedPty pty;
  const termios cooked = pty.Settings();
  std::string result;
  int samples = 0, closedSamples = 0, cookedSamples = 0;
  {
    RealLineRun run(v, pty, fossil);
    ASSERT_TRUE(Raw(pty.Settings()));
    PtyLinePlatform& p = run.platform;
    p.watched.onSleep = [&] {
      ++samples;
      if (!Raw(pty.Settings())) ++cookedSamples;
      if (p.realLine.IsOpen()) return;
      // Inside the window, while the line is closed: Ctrl-C, then a bet and Enter.
      if (closedSamples++ == 0) pty.Write(std::string("\x03") + "5\r");
    };
    const std::int64_t base = p.clockImpl.MonotonicMs();
    p.script.push_back({ScriptStep::Kind::Idle, "", 49000, {}});
    p.script.push_back({ScriptStep::Kind::Idle, "", 20000, {}});
    const int status =
        v.RunCode([] { DoorInput({.maxLen = 20, .prompt = "Bet: ", .promptFg = 14}); });
    EXPECT_EQ(status, -1);
    result = session.run.lastInput;
    EXPECT_LT(p.clockImpl.MonotonicMs() - base, 70000);
    EXPECT_EQ(session.run.carrierLost, 0);
    EXPECT_GT(closedSamples, 0) << "the refresh never closed the line";
    EXPECT_EQ(cookedSamples, 0) << "of " << samples << " samples";
    // The kernel echoed nothing: what came back is the door's own echo of the bet.
    EXPECT_EQ(pty.Drain().find("^C"), std::string::npos);
    EXPECT_TRUE(Raw(pty.Settings()));
  }
  EXPECT_EQ(result, "5");
  // Only the final close gives back what the BBS left.
  EXPECT_TRUE(SameTermios(pty.Settings(), cooked)) << DescribeTermios(pty.Settings());
}

const std::string kF5Key("\0?", 2);
const std::string kF8Key("\0B", 2);
const std::string kF10Key("\0D", 2);

// A caller who pauses the line: Ctrl-S on a directly driven port (flow control on), or, on
// the caller's own streams (/FD), a caller who simply stops reading. The pause begins
// before the send; Resume lets the output go on, and Take reads what has come since.
struct PausingCaller {
  PausingCaller(CookedPty& p, int fossilLine) : pty(p), fossil(fossilLine) {}
  void Pause() const {
    if (fossil == 0) pty.Write("\x13");
  }
  void Resume() {
    if (fossil == 0) pty.Write("\x11");
    resumed = true;
  }
  void Take() {
    if (resumed) received += pty.Drain();
  }
  CookedPty& pty;
  int fossil;
  bool resumed = false;
  std::string received;
};

// Enough to fill whatever a pty holds, so that a caller who does not read holds the send.
const std::string kBigScreen(1024 * 1024, 'x');

// A send held back by the caller's pause, the carrier there all along: the send waits for
// the caller however long the pause, and the sysop's keys pressed meanwhile wait for the
// input that follows it, in order.
TEST_P(RealLine, APausedLineWaitsAndKeepsTheSysopsKeysForTheNextInput) {
  const int fossil = GetParam();
  Visit v;
  CookedPty pty;
  PausingCaller caller(pty, fossil);
  std::string bet;
  int adjustAfterSend = 99;
  {
    RealLineRun run(v, pty, fossil);
    PtyLinePlatform& p = run.platform;
    caller.Pause();
    const std::int64_t base = p.clockImpl.MonotonicMs();
    bool typed = false;
    p.watched.onSleep = [&] {
      const std::int64_t held = p.clockImpl.MonotonicMs() - base;
      if (!typed && held >= 20000) {
        // The sysop gives five minutes and types a bet for the caller.
        for (const std::string& key :
             {kUpKey, std::string("1"), std::string("0"), std::string("0")}) {
          p.keyboardImpl.keys.push_back(key);
        }
        typed = true;
      }
      if (!caller.resumed && held >= 60000) caller.Resume();
      caller.Take();
    };
    EXPECT_EQ(v.RunCode([&] {
      PortSendText(kBigScreen);
      adjustAfterSend = session.bbs.timeAdjust;
      p.keyboardImpl.keys.push_back("\r");
      DoorInput({.maxLen = 20, .prompt = "Bet: "});
    }),
              -1);
    caller.Take();
    bet = session.run.lastInput;
    EXPECT_TRUE(caller.resumed) << "the send did not wait for the caller";
    EXPECT_EQ(adjustAfterSend, 0) << "a sysop key acted inside the send";
    EXPECT_EQ(session.bbs.timeAdjust, -5);
    EXPECT_EQ(session.run.carrierLost, 0);
    EXPECT_EQ(PortCarrierLost(), 0);
    EXPECT_TRUE(p.realLine.IsOpen());
  }
  EXPECT_EQ(bet, "100");
  EXPECT_TRUE(caller.received.starts_with(kBigScreen)) << caller.received.size() << " bytes";
  EXPECT_NE(caller.received.find("Bet: ", kBigScreen.size()), std::string::npos);
}

// Chat (F10) and the shell (F5) pressed while the caller has paused: neither runs inside the
// held send, whose end the caller gets whole; the caller is not dropped however long the
// pause, and the chat or the shell comes after the send.
TEST_P(RealLine, ChatOrShellPressedDuringAPauseRunsAfterTheSendAndKeepsTheCaller) {
  const int fossil = GetParam();
  for (const bool chat : {true, false}) {
    SCOPED_TRACE(chat ? "F10" : "F5");
    Visit v;
    CookedPty pty;
    PausingCaller caller(pty, fossil);
    bool shellAfterSend = false;
    {
      RealLineRun run(v, pty, fossil);
      PtyLinePlatform& p = run.platform;
      caller.Pause();
      const std::int64_t base = p.clockImpl.MonotonicMs();
      bool pressed = false;
      p.watched.onSleep = [&] {
        const std::int64_t held = p.clockImpl.MonotonicMs() - base;
        if (!pressed && held >= 10000) {
          p.keyboardImpl.keys.push_back(chat ? kF10Key : kF5Key);
          // The chat's end and the Press-ENTER after it, then the bet's Enter.
          if (chat) p.keyboardImpl.keys.push_back("\x1b");
          p.keyboardImpl.keys.push_back("\r");
          p.keyboardImpl.keys.push_back("7");
          p.keyboardImpl.keys.push_back("\r");
          pressed = true;
        }
        // Far longer than any send used to be given.
        if (!caller.resumed && held >= 45000) caller.Resume();
        caller.Take();
      };
      p.onShell = [&] {
        caller.Take();
        shellAfterSend = caller.received.starts_with(kBigScreen);
      };
      EXPECT_EQ(v.RunCode([&] {
        PortSendText(kBigScreen);
        DoorInput({.maxLen = 20, .prompt = "Bet: "});
      }),
                -1);
      caller.Take();
      EXPECT_TRUE(pressed);
      EXPECT_EQ(session.run.lastInput, "7");
      EXPECT_EQ(session.run.carrierLost, 0);
      EXPECT_EQ(PortCarrierLost(), 0);
      EXPECT_TRUE(p.realLine.IsOpen());
      EXPECT_EQ(p.shells, chat ? 0 : 1);
    }
    const std::string& got = caller.received;
    EXPECT_TRUE(got.starts_with(kBigScreen)) << got.size() << " bytes";
    if (chat) {
      EXPECT_NE(got.find("Sysop CHAT active", kBigScreen.size()), std::string::npos);
      EXPECT_NE(got.find("Sysop CHAT ended", kBigScreen.size()), std::string::npos);
    } else {
      EXPECT_TRUE(shellAfterSend) << "the shell ran inside the send";
      EXPECT_NE(got.find("I'm back. Thanks for waiting!", kBigScreen.size()), std::string::npos);
    }
  }
}

// The same pause ends the visit only with a real hang-up or the sysop's dump; the dump needs
// nothing from the caller: the held send gives up, and the next input ends the visit.
TEST(RealLine, APausedLineEndsOnAHangUpOrTheSysopsDump) {
  for (const bool hangUp : {true, false}) {
    SCOPED_TRACE(hangUp ? "hang-up" : "F8");
    Visit v;
    CookedPty pty;
    RealLineRun run(v, pty, 0);
    PtyLinePlatform& p = run.platform;
    pty.Write("\x13");
    const std::int64_t base = p.clockImpl.MonotonicMs();
    bool done = false;
    p.watched.onSleep = [&] {
      if (done || p.clockImpl.MonotonicMs() - base < 30000) return;
      done = true;
      if (hangUp) {
        pty.HangUp();
      } else {
        p.keyboardImpl.keys.push_back(kF8Key);
      }
    };
    EXPECT_EQ(v.RunCode([] {
      PortSendText(std::string(64 * 1024, 'x'));
      DoorInput({.maxLen = 20, .prompt = "Bet: "});
    }),
              0);
    EXPECT_TRUE(done);
    EXPECT_EQ(session.run.carrierLost, hangUp ? 1 : 0);
    EXPECT_FALSE(p.realLine.IsOpen());
  }
}

INSTANTIATE_TEST_SUITE_P(FossilAndUart, RealLine, ::testing::Values(1, 0),
                         [](const auto& paramInfo) { return paramInfo.param ? "Fossil" : "Uart"; });

}  // namespace
}  // namespace ct::test
