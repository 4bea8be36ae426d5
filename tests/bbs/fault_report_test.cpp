// SPDX-License-Identifier: MIT
// Where a fault's line on standard error goes: to whoever started the door, never onto the
// caller's own line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "bbs/door_session.h"
#include "bbs/error_trap.h"

namespace ct::test {
namespace {

// Standard error on one end of a socket pair for the length of a test; what reaches the
// other end is what the door wrote there.
class StderrOnSocket {
 public:
  StderrOnSocket() {
    socketpair(AF_UNIX, SOCK_STREAM, 0, pair_);
    fcntl(pair_[1], F_SETFL, O_NONBLOCK);
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    dup2(pair_[0], STDERR_FILENO);
  }
  ~StderrOnSocket() {
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    for (int fd : {saved_, pair_[0], pair_[1]}) close(fd);
  }
  StderrOnSocket(const StderrOnSocket&) = delete;
  StderrOnSocket& operator=(const StderrOnSocket&) = delete;

  int socket() const { return pair_[0]; }
  std::string Received() {
    std::string got;
    char buf[512];
    for (ssize_t n; (n = read(pair_[1], buf, sizeof buf)) > 0;)
      got.append(buf, static_cast<std::size_t>(n));
    return got;
  }

 private:
  int pair_[2] = {-1, -1};
  int saved_ = -1;
};

TEST(ReportFault, NeverWritesOntoTheCallersSocket) {
  int other[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, other), 0);
  StderrOnSocket err;
  const std::string same = std::to_string(err.socket());
  const std::string elsewhere = std::to_string(other[0]);
  const struct {
    std::string commandLine;
    bool written;
  } cases[] = {
      {"door.cfg SOCKET=" + same, false},           // the caller's socket is standard error
      {"door.cfg socket=" + same + " /FD", false},  // in any case of the word
      {"door.cfg SOCKET=" + elsewhere, true},       // the caller is on another socket
      {"door.cfg /FD", true},                       // the caller is on the standard streams
      {"door.cfg", true},                           // the caller is on the drop file's port
      {"LOCAL SOCKET=" + same, true},               // a local run has no caller
  };
  for (const auto& c : cases) {
    session = DoorSession{};
    session.startup.commandLine = c.commandLine;
    session.bbs.useFossil = c.commandLine.find("/FD") != std::string::npos ? 1 : 0;
    ReportFault("cannot open door.cfg");
    std::fflush(stderr);
    EXPECT_EQ(err.Received(), c.written ? "cherrytumbler: cannot open door.cfg\n" : "")
        << c.commandLine;
  }
  session = DoorSession{};
  close(other[0]);
  close(other[1]);
}

}  // namespace
}  // namespace ct::test
