// SPDX-License-Identifier: MIT
// A scripted RFC 1282 caller on the loopback address, and the loopback ports callers reach.
#include "support/rlogin_caller.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace ct::test {

namespace {

// Acts as a remote caller over a loopback TCP connection. The constructor connects, Send writes,
// and Pump is the one place that reads: it logs the raw bytes, draws them on the screen model,
// answers cursor probes and notices the close. The waiting methods drive Pump, so probes go
// unanswered while a test is not waiting.
std::int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

sockaddr_in Loopback(int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  return addr;
}

}  // namespace

// Binding to port 0 makes the kernel choose a free port, and getsockname reads back which. The
// socket is closed before the return so that the test can bind the number itself.
int FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr = Loopback(0);
  socklen_t length = sizeof addr;
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
  close(fd);
  return ntohs(addr.sin_port);
}

std::string DeadLoopbackTarget() {
  return "127.0.0.1:" + std::to_string(FreeLoopbackPort());
}

RloginCaller::RloginCaller(int port, bool utf8) : utf8_(utf8), lastOutputMs_(NowMs()) {
  const std::int64_t end = NowMs() + 5000;
  const sockaddr_in addr = Loopback(port);
  // The server may still be starting, so a refused connect is tried again every 20 ms for up to 5
  // seconds. Each try takes a fresh socket, as one whose connect failed cannot be reused portably.
  // If all fail, fd_ stays -1 and Pump returns false.
  while (NowMs() < end) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) return;
    close(fd_);
    fd_ = -1;
    usleep(20000);
  }
}

RloginCaller::~RloginCaller() {
  if (fd_ >= 0) close(fd_);
}

bool RloginCaller::Send(std::string_view bytes) {
  while (!bytes.empty() && fd_ >= 0) {
    // With MSG_NOSIGNAL a closed peer gives an error here instead of a SIGPIPE that would end the
    // test process.
    const ssize_t n = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return bytes.empty();
}

bool RloginCaller::Pump(int timeoutMs) {
  if (fd_ < 0 || closed_) return false;
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0) return false;
  char buf[8192];
  const ssize_t n = recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
  if (n < 0 && errno == EAGAIN) return false;
  if (n <= 0) {
    closed_ = true;
    return false;
  }
  lastOutputMs_ = NowMs();
  const std::string_view bytes(buf, static_cast<std::size_t>(n));
  received_.append(bytes);
  // The decoder is a member, not a local, so it lives on from one read to the next.
  screen_.Feed(utf8_ ? decoder_.Feed(bytes) : std::string(bytes));
  for (std::size_t at = received_.find("\x1b[6n", scanned_); at != std::string::npos;
       at = received_.find("\x1b[6n", scanned_)) {
    Send("\x1b[1;1R");
    scanned_ = at + 4;
  }
  // The last three bytes are looked at again, since a four-byte probe may be split between reads.
  // If 10 bytes end in ESC[6, scanned_ becomes 7 and the next read's n completes the match. An
  // answered probe lies before scanned_ and is not answered twice.
  if (received_.size() > scanned_ + 3) scanned_ = received_.size() - 3;
  return true;
}

bool RloginCaller::Shows(const std::string& text) const {
  for (int row = 1; row <= ScreenModel::kRows; ++row) {
    if (screen_.RowText(row).find(text) != std::string::npos) return true;
  }
  return false;
}

bool RloginCaller::WaitForText(const std::string& text, int timeoutMs) {
  const std::int64_t end = NowMs() + timeoutMs;
  while (!Shows(text)) {
    const std::int64_t left = end - NowMs();
    if (left <= 0 || closed_) return Shows(text);
    Pump(static_cast<int>(left));
  }
  return true;
}

bool RloginCaller::WaitForQuiet(int quietMs, int timeoutMs) {
  const std::int64_t end = NowMs() + timeoutMs;
  while (NowMs() < end) {
    // A closed connection also makes Pump return false, and so counts as quiet.
    if (!Pump(quietMs)) return true;
  }
  return false;
}

bool RloginCaller::WaitClosed(int timeoutMs) {
  const std::int64_t end = NowMs() + timeoutMs;
  while (!closed_) {
    const std::int64_t left = end - NowMs();
    if (left <= 0) return false;
    Pump(static_cast<int>(left));
  }
  return true;
}

std::string RloginCaller::Dump() const {
  std::string out;
  for (int row = 1; row <= ScreenModel::kRows; ++row) out += screen_.RowText(row) + "\n";
  return out;
}

std::int64_t RloginCaller::QuietForMs() const {
  // Before the first output this counts from the object's construction.
  return NowMs() - lastOutputMs_;
}

}  // namespace ct::test
