// SPDX-License-Identifier: MIT
// The caller's line on real descriptors: a pty and a pipe pair as the standard streams, and a
// pty device driven as a directly attached port.
#include "platform/posix_serial_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "support/pty_process.h"

namespace ct {
namespace {

constexpr int kWaitMs = 3000;

std::string AllBytes() {
  std::string s;
  for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
  return s;
}

bool WaitReadable(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, ms) > 0;
}

// What the door reads from the line, until count bytes came or the wait ran out.
std::string DoorReads(PosixSerialLine& line, std::size_t count) {
  std::string got;
  while (got.size() < count) {
    const int b = line.ReadByte();
    if (b >= 0) {
      got.push_back(static_cast<char>(b));
    } else if (!WaitReadable(line.inputFd(), kWaitMs)) {
      break;
    }
  }
  return got;
}

// What the other end of the line receives.
std::string PeerReads(int fd, std::size_t count) {
  std::string got;
  char buf[512];
  while (got.size() < count && WaitReadable(fd, kWaitMs)) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

void PeerWrites(int fd, const std::string& bytes) {
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// A pseudo-terminal pair; the test holds both ends.
struct Pty {
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    grantpt(master);
    unlockpt(master);
    name = ptsname(master);
    slave = open(name.c_str(), O_RDWR | O_NOCTTY);
    EXPECT_GE(slave, 0);
  }
  ~Pty() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  void HangUp() {
    close(master);
    master = -1;
  }
  termios Settings() const {
    termios t{};
    tcgetattr(slave, &t);
    return t;
  }
  int master = -1;
  int slave = -1;
  std::string name;
};

// The line as BBS software on Linux hands it over: a terminal in cooked mode.
termios CookedAsBbsLeavesIt(const termios& base) {
  termios t = base;
  t.c_iflag |= ICRNL | ISTRIP | IXON;
  t.c_oflag |= OPOST | ONLCR;
  t.c_lflag |= ECHO | ICANON | ISIG | IEXTEN;
  return t;
}

TEST(FossilLine, PtyStreamsAreRawWhileOpenAndPutBackAtClose) {
  Pty pty;
  const termios cooked = CookedAsBbsLeavesIt(pty.Settings());
  ASSERT_EQ(tcsetattr(pty.slave, TCSANOW, &cooked), 0);
  const termios before = pty.Settings();
  const int flagsBefore = fcntl(pty.slave, F_GETFL);

  PosixSerialLine line(pty.slave, pty.slave);
  std::int16_t status = 0;
  ASSERT_TRUE(line.Open(1, LineMode::Fossil, 0, status));
  EXPECT_EQ(status, 6484);

  const termios raw = pty.Settings();
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
  EXPECT_EQ(raw.c_iflag & (ICRNL | ISTRIP | IXON | INLCR | IGNCR), 0u);
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);
  EXPECT_EQ(raw.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(raw.c_cflag & PARENB, 0u);

  line.Close();
  EXPECT_TRUE(test::SameTermios(pty.Settings(), before)) << test::DescribeTermios(pty.Settings());
  EXPECT_EQ(fcntl(pty.slave, F_GETFL), flagsBefore);

  // The streams stay open: the time guard reopens the line in the same mode.
  ASSERT_TRUE(line.Open(1, LineMode::Fossil, 0, status));
  EXPECT_EQ(status, 6484);
  ASSERT_TRUE(line.Send("again"));
  EXPECT_EQ(PeerReads(pty.master, 5), "again");
  line.Close();
  EXPECT_TRUE(test::SameTermios(pty.Settings(), before));
}

TEST(FossilLine, EveryByteValuePassesUnchangedBothWaysOverAPty) {
  Pty pty;
  const termios cooked = CookedAsBbsLeavesIt(pty.Settings());
  ASSERT_EQ(tcsetattr(pty.slave, TCSANOW, &cooked), 0);
  PosixSerialLine line(pty.slave, pty.slave);
  std::int16_t status = 0;
  ASSERT_TRUE(line.Open(1, LineMode::Fossil, 0, status));

  PeerWrites(pty.master, AllBytes());
  EXPECT_EQ(DoorReads(line, 256), AllBytes());
  EXPECT_FALSE(line.InputWaiting());
  EXPECT_EQ(line.ReadByte(), -1);  // nothing waits: no blocking, no made-up byte

  ASSERT_TRUE(line.Send(AllBytes()));
  EXPECT_EQ(PeerReads(pty.master, 256), AllBytes());
  EXPECT_FALSE(line.CarrierLost());
}

TEST(FossilLine, HangUpOfThePtyIsCarrierLossWithinASecond) {
  Pty pty;
  PosixSerialLine line(pty.slave, pty.slave);
  std::int16_t status = 0;
  ASSERT_TRUE(line.Open(1, LineMode::Fossil, 0, status));
  ASSERT_FALSE(line.CarrierLost());

  pty.HangUp();
  // The door's input wait wakes up for the hang-up.
  EXPECT_TRUE(WaitReadable(line.inputFd(), 1000));
  EXPECT_TRUE(line.CarrierLost());
  EXPECT_FALSE(line.Send("anyone there?"));
  EXPECT_EQ(line.ReadByte(), -1);
  line.Close();
}

TEST(FossilLine, PurgeDiscardsWhatTheCallerSentBefore) {
  Pty pty;
  PosixSerialLine line(pty.slave, pty.slave);
  std::int16_t status = 0;
  ASSERT_TRUE(line.Open(1, LineMode::Fossil, 0, status));
  PeerWrites(pty.master, "typed ahead");
  ASSERT_TRUE(WaitReadable(line.inputFd(), kWaitMs));
  ASSERT_TRUE(line.InputWaiting());
  line.PurgeInput();
  EXPECT_FALSE(line.InputWaiting());
  PeerWrites(pty.master, "\x1b[12;40R");
  EXPECT_EQ(DoorReads(line, 8), "\x1b[12;40R");
}

// A wait that saw the line quiet spares the reads right after it the kernel; the next wait
// that sees the caller's byte ends that, so the byte is read at once rather than after the
// door has served whatever else woke it (the sysop's keys, a door server's bytes).
TEST(FossilLine, AWaitThatSeesInputEndsTheQuietOfAnEarlierOne) {
  Pty pty;
  PosixSerialLine line(pty.slave, pty.slave);
  std::int16_t status = 0;
  ASSERT_TRUE(line.Open(1, LineMode::Fossil, 0, status));
  line.NoteQuiet(true);
  PeerWrites(pty.master, "a");
  ASSERT_TRUE(WaitReadable(line.inputFd(), kWaitMs));
  line.NoteQuiet(false);
  EXPECT_TRUE(line.InputWaiting());
  EXPECT_EQ(line.ReadByte(), 'a');
  EXPECT_FALSE(line.CarrierLost());
}

struct Pipes {
  Pipes() {
    EXPECT_EQ(pipe(toDoor), 0);
    EXPECT_EQ(pipe(fromDoor), 0);
  }
  ~Pipes() {
    for (int fd : {toDoor[0], toDoor[1], fromDoor[0], fromDoor[1]}) {
      if (fd >= 0) close(fd);
    }
  }
  static void Close(int& fd) {
    close(fd);
    fd = -1;
  }
  int toDoor[2] = {-1, -1};
  int fromDoor[2] = {-1, -1};
};

TEST(FossilLine, PipePairCarriesEveryByteAndKeepsTheBbssFlags) {
  Pipes p;
  const int inFlags = fcntl(p.toDoor[0], F_GETFL);
  const int outFlags = fcntl(p.fromDoor[1], F_GETFL);
  PosixSerialLine line(p.toDoor[0], p.fromDoor[1]);
  std::int16_t status = 0;
  ASSERT_TRUE(line.Open(2, LineMode::Fossil, 0, status));
  EXPECT_EQ(status, 6484);

  PeerWrites(p.toDoor[1], AllBytes());
  EXPECT_EQ(DoorReads(line, 256), AllBytes());
  ASSERT_TRUE(line.Send(AllBytes()));
  EXPECT_EQ(PeerReads(p.fromDoor[0], 256), AllBytes());

  line.Close();
  EXPECT_EQ(fcntl(p.toDoor[0], F_GETFL), inFlags);
  EXPECT_EQ(fcntl(p.fromDoor[1], F_GETFL), outFlags);
}

TEST(FossilLine, CallerClosingTheirEndIsCarrierLossAfterWhatTheySent) {
  Pipes p;
  PosixSerialLine line(p.toDoor[0], p.fromDoor[1]);
  std::int16_t status = 0;
  ASSERT_TRUE(line.Open(1, LineMode::Fossil, 0, status));
  PeerWrites(p.toDoor[1], "Q\r");
  Pipes::Close(p.toDoor[1]);
  EXPECT_EQ(DoorReads(line, 2), "Q\r");
  EXPECT_TRUE(line.CarrierLost());
}

TEST(FossilLine, ReaderGoneMakesSendFailWithoutKillingTheDoor) {
  Pipes p;
  PosixSerialLine line(p.toDoor[0], p.fromDoor[1]);
  std::int16_t status = 0;
  ASSERT_TRUE(line.Open(1, LineMode::Fossil, 0, status));
  Pipes::Close(p.fromDoor[0]);
  // SIGPIPE would end the test program here.
  EXPECT_FALSE(line.Send("hello"));
  EXPECT_TRUE(line.CarrierLost());
}

TEST(FossilLine, StallingReaderCountsAsCarrierLossInsteadOfHangingTheDoor) {
  Pipes p;
  PosixSerialLine line(p.toDoor[0], p.fromDoor[1]);
  std::int16_t status = 0;
  ASSERT_TRUE(line.Open(1, LineMode::Fossil, 0, status));
  // Nobody reads fromDoor: the pipe fills and the door gives up after a bounded wait.
  const std::string block(1 << 20, 'x');
  EXPECT_FALSE(line.Send(block));
  EXPECT_TRUE(line.CarrierLost());
}

TEST(FossilLine, UnusableStreamsAndPortZeroOpenNothing) {
  Pipes p;
  std::int16_t status = 1234;
  // Reading from the write end of a pipe is no line.
  PosixSerialLine wrongWay(p.toDoor[1], p.fromDoor[0]);
  EXPECT_FALSE(wrongWay.Open(1, LineMode::Fossil, 0, status));
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(wrongWay.IsOpen());

  PosixSerialLine closedFds(9999, 9998);
  EXPECT_FALSE(closedFds.Open(1, LineMode::Fossil, 0, status));

  const int flags = fcntl(p.toDoor[0], F_GETFL);
  PosixSerialLine portZero(p.toDoor[0], p.fromDoor[1]);
  EXPECT_FALSE(portZero.Open(0, LineMode::Fossil, 0, status));
  EXPECT_FALSE(portZero.IsOpen());
  EXPECT_EQ(fcntl(p.toDoor[0], F_GETFL), flags);
  EXPECT_FALSE(portZero.Send("x"));
  EXPECT_EQ(portZero.ReadByte(), -1);
  EXPECT_FALSE(portZero.CarrierLost());
}

// CHERRY_COM<n> for the length of one test.
struct ComVariable {
  ComVariable(int port, const std::string& device) : name("CHERRY_COM" + std::to_string(port)) {
    setenv(name.c_str(), device.c_str(), 1);
  }
  ~ComVariable() { unsetenv(name.c_str()); }
  std::string name;
};

TEST(UartLine, DevicePathComesFromTheEnvironmentElseTheSerialPorts) {
  ComVariable com3(3, "/dev/ttyUSB0");
  EXPECT_EQ(PosixSerialLine::DevicePath(3), "/dev/ttyUSB0");
  unsetenv("CHERRY_COM2");
  EXPECT_EQ(PosixSerialLine::DevicePath(2), "/dev/ttyS1");
  EXPECT_EQ(PosixSerialLine::DevicePath(1).substr(0, 5), "/dev/");
}

TEST(UartLine, KeepsTheBbssLineSettingsAndPutsThemBackWithoutHangingUp) {
  Pty pty;
  termios bbs = CookedAsBbsLeavesIt(pty.Settings());
  cfsetispeed(&bbs, B2400);
  cfsetospeed(&bbs, B2400);
  bbs.c_cflag = (bbs.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS7 | PARENB | HUPCL;
  ASSERT_EQ(tcsetattr(pty.slave, TCSANOW, &bbs), 0);
  const termios before = pty.Settings();
  ComVariable com1(1, pty.name);

  PosixSerialLine line;
  std::int16_t status = 0;
  for (int visit = 0; visit < 2; ++visit) {  // the time guard closes and reopens the port
    ASSERT_TRUE(line.Open(1, LineMode::Uart, 4, status)) << "open " << visit;
    const termios open = pty.Settings();
    EXPECT_EQ(open.c_lflag & (ECHO | ICANON | ISIG), 0u);
    EXPECT_EQ(open.c_oflag & OPOST, 0u);
    EXPECT_EQ(open.c_iflag & (ICRNL | ISTRIP), 0u);
    EXPECT_EQ(open.c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
    EXPECT_NE(open.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(open.c_cflag & HUPCL, 0u);
    EXPECT_EQ(cfgetospeed(&open), static_cast<speed_t>(B2400));
    // A pty forces 8 bits without parity; whatever framing the device has must stay.
    const tcflag_t framing = CSIZE | PARENB | PARODD | CSTOPB;
    EXPECT_EQ(open.c_cflag & framing, before.c_cflag & framing);

    PeerWrites(pty.master,
               "\r\x7f"
               "abc");
    EXPECT_EQ(DoorReads(line, 5),
              "\r\x7f"
              "abc");
    ASSERT_TRUE(line.Send("\r\nhi\n"));
    EXPECT_EQ(PeerReads(pty.master, 5), "\r\nhi\n");
    EXPECT_FALSE(line.CarrierLost());  // a pty has no carrier line: only a hang-up counts

    line.Close();
    termios expected = before;
    expected.c_cflag &= ~static_cast<tcflag_t>(HUPCL);  // the last close must not drop DTR
    EXPECT_TRUE(test::SameTermios(pty.Settings(), expected))
        << test::DescribeTermios(pty.Settings()) << " vs " << test::DescribeTermios(expected);
  }
}

TEST(UartLine, HangUpIsCarrierLossAndAMissingDeviceOpensNothing) {
  Pty pty;
  ComVariable com1(1, pty.name);
  PosixSerialLine line;
  std::int16_t status = 0;
  ASSERT_TRUE(line.Open(1, LineMode::Uart, 0, status));
  pty.HangUp();
  EXPECT_TRUE(WaitReadable(line.inputFd(), 1000));
  EXPECT_TRUE(line.CarrierLost());
  EXPECT_FALSE(line.Send("x"));
  line.Close();

  ComVariable com2(2, "/nonexistent/ttyS9");
  EXPECT_FALSE(line.Open(2, LineMode::Uart, 0, status));
  EXPECT_FALSE(line.IsOpen());
  ComVariable com4(4, "/dev/null");  // not a terminal
  EXPECT_FALSE(line.Open(4, LineMode::Uart, 0, status));
}

}  // namespace
}  // namespace ct
