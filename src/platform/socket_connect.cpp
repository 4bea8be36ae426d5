// SPDX-License-Identifier: MIT
// The door's own connection to the board: parsed without a resolver (only literals and
// localhost), connected without blocking past the timeout.
#include "platform/socket_connect.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "base/base.h"
#include "platform/steady_clock.h"

namespace ct {

namespace {

// Turns a target string into socket addresses and tries them in order until one connects.
// ConnectToTarget sets one deadline on the monotonic clock for the whole list, so a second address
// gets only the time the first left over. Each socket is non-blocking while it connects and is
// made blocking just before it is handed to the caller, who then owns it. Reasons travel in
// problem: a later failure replaces an earlier one, and success clears it.
constexpr int kRetrySliceMs = 50;

// The storage starts zeroed, so fields that the builders below don't set are 0; length is the size
// of the family's own structure, as connect expects.
struct Address {
  sockaddr_storage storage{};
  socklen_t length = 0;
};

std::optional<int> PortNumber(std::string_view digits) {
  // At most five digits keeps std::stoi from overflowing, and the digit test keeps out signs and
  // spaces that it would accept. "65536" passes here and fails the range check below.
  if (digits.empty() || digits.size() > 5 ||
      digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  const int port = std::stoi(std::string(digits));
  if (port < 1 || port > 65535) return std::nullopt;
  return port;
}

std::optional<Address> Inet4(const std::string& host, int port) {
  Address a;
  auto* in = reinterpret_cast<sockaddr_in*>(&a.storage);
  if (inet_pton(AF_INET, host.c_str(), &in->sin_addr) != 1) return std::nullopt;
  in->sin_family = AF_INET;
  in->sin_port = htons(static_cast<std::uint16_t>(port));
  a.length = sizeof(sockaddr_in);
  return a;
}

std::optional<Address> Inet6(const std::string& host, int port) {
  Address a;
  auto* in = reinterpret_cast<sockaddr_in6*>(&a.storage);
  if (inet_pton(AF_INET6, host.c_str(), &in->sin6_addr) != 1) return std::nullopt;
  in->sin6_family = AF_INET6;
  in->sin6_port = htons(static_cast<std::uint16_t>(port));
  a.length = sizeof(sockaddr_in6);
  return a;
}

// The addresses to try, in order; empty with problem set when the target names none.
std::vector<Address> Addresses(std::string_view target, std::string& problem) {
  std::vector<Address> out;
  // The slash is looked for first, so a socket path may contain a colon.
  if (target.find('/') != std::string_view::npos) {
    Address a;
    auto* un = reinterpret_cast<sockaddr_un*>(&a.storage);
    // A path that fills sun_path exactly is refused too, since one byte must remain for the
    // terminating NUL.
    if (target.size() >= sizeof un->sun_path) {
      problem = "the socket path is too long";
      return out;
    }
    un->sun_family = AF_UNIX;
    std::memcpy(un->sun_path, target.data(), target.size());
    // The extra 1 counts the NUL, which the zeroed storage already holds: "/tmp/a" gives the
    // offset of sun_path plus 7.
    a.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + target.size() + 1);
    out.push_back(a);
    return out;
  }
  // The last colon splits host from port, so a bare "::1:2323" is host "::1" and port 2323.
  const std::size_t colon = target.rfind(':');
  const std::optional<int> port =
      colon == std::string_view::npos ? std::nullopt : PortNumber(target.substr(colon + 1));
  if (!port) {
    problem = "not host:port (a port from 1 to 65535) or a socket path";
    return out;
  }
  std::string host(target.substr(0, colon));
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
    if (auto a = Inet6(host, *port)) out.push_back(*a);
  } else if (UpperAscii(host) == "LOCALHOST") {
    // Boards bind one loopback family or the other; no resolver is asked.
    if (auto a = Inet4("127.0.0.1", *port)) out.push_back(*a);
    if (auto a = Inet6("::1", *port)) out.push_back(*a);
  } else if (auto a4 = Inet4(host, *port)) {
    out.push_back(*a4);
  } else if (auto a6 = Inet6(host, *port)) {
    out.push_back(*a6);
  }
  if (out.empty()) problem = "\"" + host + "\" is not an IP address literal or localhost";
  return out;
}

// One attempt, bounded by deadline: the connected socket, or -1 with the reason.
int ConnectOne(const Address& address, std::int64_t deadline, std::string& problem) {
  const int family = address.storage.ss_family;
  const int fd = socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    problem = std::strerror(errno);
    return -1;
  }
  int error = 0;
  for (;;) {
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address.storage), address.length) == 0) {
      error = 0;
      break;
    }
    error = errno;
    if (error == EINTR) continue;
    // A Unix socket whose backlog is full answers EAGAIN and does not go on by itself.
    if (error == EAGAIN && family == AF_UNIX) {
      const std::int64_t left = deadline - SteadyMs();
      if (left <= 0) break;
      // With no descriptors, poll is just a sleep. With 120 ms left the pauses are at most 50, 50
      // and 20 ms, so the retries end at the deadline.
      poll(nullptr, 0, static_cast<int>(std::min<std::int64_t>(left, kRetrySliceMs)));
      continue;
    }
    if (error != EINPROGRESS) break;
    pollfd p{fd, POLLOUT, 0};
    for (;;) {
      // The time left is worked out anew on each pass, so a poll cut short by a signal doesn't
      // lengthen the wait.
      const std::int64_t left = deadline - SteadyMs();
      if (left <= 0) {
        error = ETIMEDOUT;
        break;
      }
      const int r = poll(&p, 1, static_cast<int>(left));
      if (r > 0) {
        socklen_t length = sizeof error;
        // A writable socket means only that the attempt is over; SO_ERROR tells how it ended, with
        // 0 for connected.
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
        break;
      }
      if (r < 0 && errno != EINTR) {
        error = errno;
        break;
      }
    }
    break;
  }
  if (error == 0) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
  }
  problem = error == EAGAIN ? "the socket accepts no connection" : std::strerror(error);
  close(fd);
  return -1;
}

}  // namespace

int ConnectToTarget(std::string_view target, int timeoutMs, std::string& problem) {
  problem.clear();
  const std::vector<Address> addresses = Addresses(target, problem);
  const std::int64_t deadline = SteadyMs() + timeoutMs;
  // When the target named no address the loop doesn't run, and the problem set by Addresses is
  // what the caller sees.
  for (const Address& address : addresses) {
    const int fd = ConnectOne(address, deadline, problem);
    if (fd >= 0) {
      problem.clear();
      return fd;
    }
  }
  return -1;
}

}  // namespace ct
