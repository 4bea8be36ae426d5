// SPDX-License-Identifier: MIT
// The door server's socket: sends that run to their end, reads that never block.
#include "platform/posix_peer_link.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/steady_clock.h"

namespace ct {

namespace {

// A server that takes nothing of a send for this long is taken to be gone.
constexpr std::int64_t kStalledSendMs = 60000;
constexpr std::size_t kReceiveChunk = 16384;

}  // namespace

PosixPeerLink::PosixPeerLink(int fd) : fd_(fd) {
  // The caller's keys go one by one; each is sent at once. (A Unix socket refuses; no matter.)
  const int on = 1;
  (void)setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

PosixPeerLink::~PosixPeerLink() {
  if (fd_ >= 0) close(fd_);
}

bool PosixPeerLink::Send(std::string_view bytes, std::string& problem) {
  std::int64_t progress = SteadyMs();
  while (!bytes.empty()) {
    const ssize_t n = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      progress = SteadyMs();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const std::int64_t left = progress + kStalledSendMs - SteadyMs();
      if (left <= 0) {
        problem = "the server took nothing for 60 seconds";
        return false;
      }
      pollfd p{fd_, POLLOUT, 0};
      if (poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR) {
        problem = std::strerror(errno);
        return false;
      }
      continue;
    }
    problem = n < 0 ? std::strerror(errno) : "the connection took no bytes";
    return false;
  }
  return true;
}

std::string PosixPeerLink::Receive(bool& closed, std::string& problem) {
  closed = false;
  char buffer[kReceiveChunk];
  for (;;) {
    const ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) return std::string(buffer, static_cast<std::size_t>(n));
    if (n == 0) {
      closed = true;
      return {};
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) problem = std::strerror(errno);
    return {};
  }
}

}  // namespace ct
