// SPDX-License-Identifier: MIT
// The door's own connection to the board: every form of target against a listener made here,
// and the reasons it gives when there is none.
#include "platform/socket_connect.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>

namespace ct {
namespace {

namespace fs = std::filesystem;

// A listening socket of one family on an ephemeral port or a path; -1 when the family is
// not available here.
struct Listener {
  // The storage starts all zero, so the port is 0 when an IP family binds and the kernel picks a
  // free one. When any step fails, fd is left at -1 and port at 0, which tests check before they
  // use the listener.
  explicit Listener(int family, const std::string& path = {}) {
    fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (family == AF_INET) {
      auto* in = reinterpret_cast<sockaddr_in*>(&storage);
      in->sin_family = AF_INET;
      in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      length = sizeof *in;
    } else if (family == AF_INET6) {
      auto* in = reinterpret_cast<sockaddr_in6*>(&storage);
      in->sin6_family = AF_INET6;
      in->sin6_addr = in6addr_loopback;
      length = sizeof *in;
    } else {
      auto* un = reinterpret_cast<sockaddr_un*>(&storage);
      un->sun_family = AF_UNIX;
      // Copying one byte less than the array leaves the zeroed last byte as the terminator, so a
      // longer path is cut short.
      std::strncpy(un->sun_path, path.c_str(), sizeof un->sun_path - 1);
      length = sizeof *un;
    }
    // The order matters: getsockname can report the chosen port only after bind, and it overwrites
    // the port 0 in storage that the next lines read.
    if (bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 || listen(fd, 4) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
      close(fd);
      fd = -1;
      return;
    }
    if (family == AF_INET) port = ntohs(reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
    if (family == AF_INET6) port = ntohs(reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port);
  }
  ~Listener() {
    // Closing a Unix socket leaves its path on disk, so the test that made it removes the file
    // itself.
    if (fd >= 0) close(fd);
  }
  // A copy would close the same descriptor a second time.
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  // Bytes sent on the connection this listener accepts arrive on the door's end.
  bool Carries(int door) const {
    // The kernel completes the connection in the listen queue, so one thread can connect first and
    // accept here afterwards.
    const int board = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (board < 0) return false;
    const bool ok = write(board, "hi", 2) == 2;
    char got[2] = {};
    const bool read2 = ok && read(door, got, 2) == 2 && std::memcmp(got, "hi", 2) == 0;
    close(board);
    return read2;
  }

  int fd = -1;
  int port = 0;
};

// Only a name is made, not a file: one test binds a socket to it, the other relies on nothing
// being there.
fs::path ScratchSocketPath() {
  std::random_device rd;
  return fs::temp_directory_path() / ("cherry-connect-" + std::to_string(rd()) + ".sock");
}

TEST(SocketConnectTest, ConnectsToEveryFormOfTarget) {
  Listener v4(AF_INET);
  Listener v6(AF_INET6);
  const fs::path path = ScratchSocketPath();
  Listener unix(AF_UNIX, path.string());
  ASSERT_GE(v4.fd, 0);
  ASSERT_GE(unix.fd, 0);
  struct Case {
    std::string target;
    const Listener* listener;
  };
  std::vector<Case> cases = {
      {"127.0.0.1:" + std::to_string(v4.port), &v4},
      {"localhost:" + std::to_string(v4.port), &v4},
      {"LocalHost:" + std::to_string(v4.port), &v4},
      {path.string(), &unix},
  };
  // IPv6 may be absent on the machine, so its cases are added only when the listener came up. In
  // the form without brackets, the port is what follows the last colon.
  if (v6.fd >= 0) {
    cases.push_back({"[::1]:" + std::to_string(v6.port), &v6});
    cases.push_back({"::1:" + std::to_string(v6.port), &v6});
  }
  for (const Case& c : cases) {
    // Text left from before must be cleared on success, so the string does not start empty.
    std::string problem = "stale";
    const int fd = ConnectToTarget(c.target, kConnectTimeoutMs, problem);
    ASSERT_GE(fd, 0) << c.target << ": " << problem;
    EXPECT_EQ(problem, "") << c.target;
    EXPECT_TRUE(c.listener->Carries(fd)) << c.target;
    EXPECT_EQ(fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC) << c.target;
    // The descriptor must come back in blocking mode, as the read in Carries expects to wait for
    // its bytes.
    EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << c.target;
    close(fd);
  }
  std::filesystem::remove(path);
}

TEST(SocketConnectTest, SaysWhyWhenNoConnectionIsMade) {
  int closedPort = 0;
  {
    // The inner scope closes the listener, so its port is one that was just free and now refuses
    // connections.
    Listener gone(AF_INET);
    closedPort = gone.port;
  }
  const fs::path missing = ScratchSocketPath();
  const struct {
    std::string target;
    std::string problem;
  } cases[] = {
      {"127.0.0.1:" + std::to_string(closedPort), std::strerror(ECONNREFUSED)},
      {missing.string(), std::strerror(ENOENT)},
      {"127.0.0.1", "not host:port (a port from 1 to 65535) or a socket path"},
      {"127.0.0.1:0", "not host:port (a port from 1 to 65535) or a socket path"},
      {"127.0.0.1:65536", "not host:port (a port from 1 to 65535) or a socket path"},
      {"127.0.0.1:2x", "not host:port (a port from 1 to 65535) or a socket path"},
      {"bbs.example.org:23", "\"bbs.example.org\" is not an IP address literal or localhost"},
      {"[127.0.0.1]:23", "\"127.0.0.1\" is not an IP address literal or localhost"},
      {"/" + std::string(200, 'x'), "the socket path is too long"},
  };
  for (const auto& c : cases) {
    std::string problem;
    EXPECT_EQ(ConnectToTarget(c.target, kConnectTimeoutMs, problem), -1) << c.target;
    EXPECT_EQ(problem, c.problem) << c.target;
  }
}

}  // namespace
}  // namespace ct
