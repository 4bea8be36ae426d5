// SPDX-License-Identifier: MIT
// Where the monitor sockets live, peer checks, file names and message frames.
#include "monitor/monitor_link.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace ct {

namespace {

constexpr char kDirName[] = "cherrytumbler";
constexpr char kTmpPrefix[] = "/tmp/cherrytumbler-";
// One kind byte, then four length bytes.
constexpr std::size_t kFrameHeader = 5;

// The whole text must be the number: "12x" fails because parsing stops before the x, though value
// may already hold 12. A minus sign is accepted, so a caller that needs a range checks it.
bool ParseLong(std::string_view text, long& value) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

// A named directory is taken as it stands, even a relative one. Otherwise the runtime directory
// must pass its tests, and failing that uid 1000 gets /tmp/cherrytumbler-1000.
std::string MonitorDirectory(const char* monitorDir, const char* xdgRuntimeDir, uid_t uid) {
  if (monitorDir != nullptr && *monitorDir != '\0') return monitorDir;
  if (xdgRuntimeDir != nullptr && *xdgRuntimeDir == '/') {
    struct stat st {};
    // A runtime directory others may write in would let them make our directory first.
    if (stat(xdgRuntimeDir, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid &&
        (st.st_mode & 022) == 0) {
      std::string dir = xdgRuntimeDir;
      if (dir.back() != '/') dir += '/';
      return dir + kDirName;
    }
  }
  return kTmpPrefix + std::to_string(uid);
}

std::string MonitorDirectory() {
  return MonitorDirectory(std::getenv("CHERRY_MONITOR_DIR"), std::getenv("XDG_RUNTIME_DIR"),
                          geteuid());
}

// Must test for unset and empty just as MonitorDirectory does, or the ownership rule chosen from
// this answer would not fit the directory in use.
bool MonitorDirectoryNamed() {
  const char* named = std::getenv("CHERRY_MONITOR_DIR");
  return named != nullptr && *named != '\0';
}

bool MonitorPeerAllowed(uid_t peer, uid_t own) {
  return peer == own || peer == 0;
}

// Narrower than MonitorPeerAllowed: root is accepted here only when it owns the directory.
bool MonitorNodeTrusted(uid_t peer, uid_t directoryOwner) {
  return peer == directoryOwner;
}

bool PeerCredentials(int fd, uid_t& uid, pid_t& pid) {
  ucred cred{};
  socklen_t length = sizeof cred;
  // The kernel supplies these values, not the peer's own messages.
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof cred) {
    return false;
  }
  uid = cred.uid;
  pid = cred.pid;
  return true;
}

// For node 3 with pid 812, attempts 0, 1 and 2 give node3.sock, node3-812.sock and
// node3-812-2.sock.
std::string NodeSocketName(int node, pid_t pid, int attempt) {
  std::string name = "node" + std::to_string(node);
  if (attempt > 0) name += "-" + std::to_string(pid);
  if (attempt > 1) name += "-" + std::to_string(attempt);
  return name + ".sock";
}

std::optional<int> NodeOfSocketName(std::string_view name) {
  constexpr std::string_view kPrefix = "node";
  constexpr std::string_view kSuffix = ".sock";
  // With <=, at least one character must stand between prefix and suffix, so "node.sock" is
  // refused.
  if (name.size() <= kPrefix.size() + kSuffix.size() || !name.starts_with(kPrefix) ||
      !name.ends_with(kSuffix)) {
    return std::nullopt;
  }
  std::string_view middle =
      name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  const std::size_t dash = middle.find('-');
  std::string_view number = middle.substr(0, dash);
  if (dash != std::string_view::npos) {
    for (char c : middle.substr(dash + 1)) {
      if ((c < '0' || c > '9') && c != '-') return std::nullopt;
    }
  }
  long value = 0;
  // Six digits at most keep the cast to int in range. "node-5.sock" fails here, since nothing
  // precedes its dash.
  if (number.size() > 6 || !ParseLong(number, value) || value < 0) return std::nullopt;
  return static_cast<int>(value);
}

// The length goes out lowest byte first: 300 is 2C 01 00 00. A payload over kMonitorFrameMax would
// be answered with Bad by TakeMonitorFrame.
std::string MonitorFrame(MonitorMsg kind, std::string_view payload) {
  std::string frame;
  frame.reserve(kFrameHeader + payload.size());
  frame += static_cast<char>(kind);
  const auto length = static_cast<std::uint32_t>(payload.size());
  for (int shift = 0; shift < 32; shift += 8) {
    frame += static_cast<char>((length >> shift) & 0xFF);
  }
  frame.append(payload);
  return frame;
}

FrameTake TakeMonitorFrame(std::string& buffer, MonitorMsg& kind, std::string& payload) {
  if (buffer.size() < kFrameHeader) return FrameTake::None;
  std::uint32_t length = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    length |= static_cast<std::uint32_t>(static_cast<unsigned char>(buffer[1 + i])) << (8 * i);
  }
  if (length > kMonitorFrameMax) return FrameTake::Bad;
  if (buffer.size() < kFrameHeader + length) return FrameTake::None;
  kind = static_cast<MonitorMsg>(buffer[0]);
  payload.assign(buffer, kFrameHeader, length);
  buffer.erase(0, kFrameHeader + length);
  return FrameTake::Frame;
}

std::string EncodeNodeInfo(const NodeInfo& info) {
  std::string caller;
  // Line breaks separate the fields; left in, a caller named "Al\npid=1" would replace the pid
  // when decoded.
  for (char c : info.caller) caller += c == '\n' || c == '\r' ? ' ' : c;
  return "node=" + std::to_string(info.node) + "\npid=" + std::to_string(info.pid) +
         "\ncaller=" + caller + "\n";
}

// Node and pid are required, caller is not. Unknown keys are skipped, a repeated key's last valid
// value wins, and info may be partly filled when this returns false.
bool DecodeNodeInfo(std::string_view payload, NodeInfo& info) {
  bool node = false, pid = false;
  while (!payload.empty()) {
    const std::size_t end = payload.find('\n');
    const std::string_view line = payload.substr(0, end);
    payload.remove_prefix(end == std::string_view::npos ? payload.size() : end + 1);
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, eq);
    // Split at the first '=' only, so a caller's name may contain one.
    const std::string_view value = line.substr(eq + 1);
    long number = 0;
    if (key == "node" && ParseLong(value, number)) {
      info.node = static_cast<int>(number);
      node = true;
    } else if (key == "pid" && ParseLong(value, number)) {
      info.pid = number;
      pid = true;
    } else if (key == "caller") {
      info.caller = std::string(value);
    }
  }
  return node && pid;
}

int ConnectMonitorSocket(const std::string& path, bool nonBlocking) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // A path as long as sun_path is refused too, as its terminating zero would not fit.
  if (path.size() >= sizeof addr.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
  if (fd < 0) return -1;
  int r;
  do {
    r = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    // close may overwrite errno, and callers read it to tell a refused connection from other
    // failures.
    const int err = errno;
    close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

}  // namespace ct
