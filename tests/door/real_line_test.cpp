// The door's guards on a real caller's line (a pty, as BBS software hands it over) with the
// fake clock: the idle refresh keeps the line raw, and a send held back by flow control
// waits while the carrier holds, the sysop's keys working meanwhile.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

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
    for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) got.append(buf, n);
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
  explicit PtyLinePlatform(int slave) : realLine(slave, slave), watched(clockImpl) {}
  SerialLine& line() override { return realLine; }
  Clock& clock() override { return watched; }
  PosixSerialLine realLine;
  WatchedClock watched;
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
    result = session.lastInput;
    EXPECT_LT(p.clockImpl.MonotonicMs() - base, 70000);
    EXPECT_EQ(session.carrierLost, 0);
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

// A send held back by XON/XOFF on a directly driven port, the carrier there all along.
TEST(RealLine, APausedLineWaitsAndTheSysopsKeysWorkMeanwhile) {
  Visit v;
  CookedPty pty;
  const std::string screen(64 * 1024, 'x');
  std::string received;
  {
    RealLineRun run(v, pty, 0);
    PtyLinePlatform& p = run.platform;
    pty.Write("\x13");  // the caller's Ctrl-S
    const std::int64_t base = p.clockImpl.MonotonicMs();
    bool upGiven = false, resumed = false;
    p.watched.onSleep = [&] {
      const std::int64_t held = p.clockImpl.MonotonicMs() - base;
      if (!upGiven && held >= 20000) {
        p.keyboardImpl.keys.push_back(kUpKey);
        upGiven = true;
      }
      if (!resumed && held >= 60000) {
        pty.Write("\x11");  // Ctrl-Q
        resumed = true;
      }
      if (resumed) received += pty.Drain();
    };
    EXPECT_EQ(v.RunCode([&] { PortSendText(screen); }), -1);
    received += pty.Drain();
    EXPECT_TRUE(resumed) << "the send did not wait for the caller";
    EXPECT_EQ(session.timeAdjust, -5);
    EXPECT_EQ(session.carrierLost, 0);
    EXPECT_EQ(PortCarrierLost(), 0);
    EXPECT_TRUE(p.realLine.IsOpen());
  }
  EXPECT_EQ(received, screen);
}

// The same pause ends the visit only with a real hang-up or the sysop's dump.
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
        pty.Write("\x11");  // the goodbye may go out
        p.keyboardImpl.keys.push_back(std::string("\0B", 2));
      }
    };
    EXPECT_EQ(v.RunCode([] {
      PortSendText(std::string(64 * 1024, 'x'));
      PollDoorEvents();  // the next event point after the send
    }),
              0);
    EXPECT_TRUE(done);
    EXPECT_EQ(session.carrierLost, hangUp ? 1 : 0);
    EXPECT_FALSE(p.realLine.IsOpen());
  }
}

INSTANTIATE_TEST_SUITE_P(FossilAndUart, RealLine, ::testing::Values(1, 0),
                         [](const auto& info) { return info.param ? "Fossil" : "Uart"; });

}  // namespace
}  // namespace ct::test
