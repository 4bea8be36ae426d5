// SPDX-License-Identifier: MIT
// The last close of the caller's line: what was sent leaves the line before the BBS gets it
// back, as boards that stop relaying when the door exits need.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/posix_serial_line.h"

namespace ct {
namespace {

int Unsent(int fd) {
  int n = -1;
  ioctl(fd, SIOCOUTQ, &n);
  return n;
}

TEST(SerialLineDrain, TheLastCloseWaitsUntilThePeerHasReadEverything) {
  int fds[2] = {-1, -1};
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  const std::string goodbye(48 * 1024, 'g');
  PosixSerialLine line(fds[1], fds[1]);
  std::int16_t status = 0;
  ASSERT_TRUE(line.Open(1, LineMode::Fossil, 0, status));
  ASSERT_TRUE(line.Send(goodbye));
  ASSERT_GT(Unsent(fds[1]), 0);

  // A relay that comes round to reading a while later, and then reads it all.
  std::string relayed;
  std::thread relay([&] {
    poll(nullptr, 0, 300);
    char buf[4096];
    while (relayed.size() < goodbye.size()) {
      const ssize_t n = read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      relayed.append(buf, static_cast<std::size_t>(n));
    }
  });
  line.Close();
  const int unsentAtClose = Unsent(fds[1]);
  relay.join();
  EXPECT_EQ(unsentAtClose, 0);
  EXPECT_EQ(relayed.size(), goodbye.size());
  EXPECT_FALSE(line.IsOpen());
  close(fds[0]);
  close(fds[1]);
}

// Icy Board runs its doors on pipes.
TEST(SerialLineDrain, APipeIsWaitedForUntilTheBoardHasReadIt) {
  int in[2] = {-1, -1};
  int out[2] = {-1, -1};
  ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  const std::string goodbye(16 * 1024, 'p');
  PosixSerialLine line(in[0], out[1]);
  std::int16_t status = 0;
  ASSERT_TRUE(line.Open(1, LineMode::Fossil, 0, status));
  ASSERT_TRUE(line.Send(goodbye));
  std::string relayed;
  std::thread relay([&] {
    poll(nullptr, 0, 300);
    char buf[4096];
    while (relayed.size() < goodbye.size()) {
      const ssize_t n = read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      relayed.append(buf, static_cast<std::size_t>(n));
    }
  });
  line.Close();
  int unsentAtClose = -1;
  ioctl(out[1], FIONREAD, &unsentAtClose);
  relay.join();
  EXPECT_EQ(unsentAtClose, 0);
  EXPECT_EQ(relayed.size(), goodbye.size());
  for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
}

TEST(SerialLineDrain, AHungUpCallerIsNotWaitedFor) {
  int fds[2] = {-1, -1};
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  PosixSerialLine line(fds[1], fds[1]);
  std::int16_t status = 0;
  ASSERT_TRUE(line.Open(1, LineMode::Fossil, 0, status));
  ASSERT_TRUE(line.Send("Thank you for playing!"));
  close(fds[0]);  // the caller hangs up with the goodbye unread
  line.Close();
  EXPECT_FALSE(line.IsOpen());
  close(fds[1]);
}

}  // namespace
}  // namespace ct
