// SPDX-License-Identifier: MIT
// The door server's side of one rlogin connection: the socket it was started for, the BOARDS
// file, the handshake, the node, and the session of an admitted caller.
#include "door/rlogin_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <syslog.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "bbs/bbs.h"
#include "platform/parts.h"

namespace ct {

namespace {

constexpr int kListenFdsStart = 3;
constexpr int kHandshakeMs = 10000;
// After a refusal the caller's remaining bytes are read away for this long, so that closing
// with unread input does not reset the connection before the caller has read the line.
constexpr int kRefusalDrainMs = 500;
constexpr std::size_t kMostDrainBytes = 4 << 20;
constexpr std::size_t kLargestBoardsFile = 1 << 20;
// A refusal comes where the handshake's NUL would: rlogin's error byte 1 first, as rlogind
// sends it, which rcmd(3)-based clients (netkit, BSD rlogin) take as the answer before they
// print the rest of the line; without it they would eat the line's first letter.
constexpr const char kAccessDenied[] =
    "\x01"
    "Access denied.\r\n";
constexpr const char kAllNodesBusy[] = "All nodes are busy. Try again later.\r\n";
constexpr const char kJournalName[] = "cherrytumbler";

bool SameOpenFile(int a, int b) {
  struct stat sa {
  }, sb{};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// Where the server's lines go: standard error (the journal under systemd), or syslog when an
// inetd made standard error the connection itself, which must never carry them.
class Journal {
 public:
  explicit Journal(int connection) {
    if (connection != STDERR_FILENO && !SameOpenFile(connection, STDERR_FILENO)) return;
    toSyslog_ = true;
    openlog(kJournalName, LOG_PID, LOG_DAEMON);
    // Later fault reports of the run must not reach the caller either.
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
      dup2(null, STDERR_FILENO);
      close(null);
    }
  }
  void Line(int priority, const std::string& text) const {
    if (toSyslog_) {
      syslog(priority, "%s", text.c_str());
    } else {
      std::fprintf(stderr, "%s: %s\n", kJournalName, text.c_str());
      std::fflush(stderr);
    }
  }

 private:
  bool toSyslog_ = false;
};

// "127.0.0.1:4242", "[::1]:4242", or what else the peer is.
std::string PeerText(int fd) {
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return "an unknown peer";
  char text[INET6_ADDRSTRLEN] = {};
  if (peer.ss_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&peer);
    inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(in->sin_port));
  }
  if (peer.ss_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&peer);
    inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
    return "[" + std::string(text) + "]:" + std::to_string(ntohs(in6->sin6_port));
  }
  if (peer.ss_family == AF_UNIX) return "a local socket";
  return "a peer of family " + std::to_string(peer.ss_family);
}

// A name from the handshake as a journal line may show it: printable ASCII, at most 40.
std::string Printable(std::string_view text) {
  std::string out;
  for (char c : text.substr(0, 40)) {
    out += c >= 0x20 && c < 0x7f ? c : '?';
  }
  return out;
}

// Says it to the caller without ever blocking (the reply is tiny and the connection fresh).
void SendPlain(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// One plain line and the connection ended: our side closed at once, then what the caller still
// sends read away for a moment, so the line is not lost to a reset.
void SayAndClose(int fd, std::string_view line) {
  SendPlain(fd, line);
  shutdown(fd, SHUT_WR);
  const std::int64_t end = SteadyMs() + kRefusalDrainMs;
  std::size_t drained = 0;
  char buffer[4096];
  for (std::int64_t left = kRefusalDrainMs; left > 0 && drained < kMostDrainBytes;
       left = end - SteadyMs()) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) break;
    const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    drained += static_cast<std::size_t>(n);
  }
  shutdown(fd, SHUT_RDWR);
}

// Reads the handshake as it comes, in as many pieces as the caller sends, within the budget of
// time and bytes. Bytes after its last NUL are the caller's first keys: they are looked at but
// left in the socket, for the line to read.
HandshakeRead ReadHandshake(int fd) {
  std::string got;
  const std::int64_t end = SteadyMs() + kHandshakeMs;
  char buffer[kMostHandshakeBytes + 1];
  for (;;) {
    const std::int64_t left = end - SteadyMs();
    if (left <= 0) {
      HandshakeRead late;
      late.state = HandshakeState::Refused;
      late.reason = got.empty()
                        ? "nothing came within " + std::to_string(kHandshakeMs / 1000) + " seconds"
                        : "the handshake was not complete within " +
                              std::to_string(kHandshakeMs / 1000) + " seconds";
      return late;
    }
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) continue;  // the deadline is looked at again above
    if (ready < 0) {
      // A poll that fails will fail again at once: waiting on would spin to the deadline.
      HandshakeRead failed;
      failed.state = HandshakeState::Refused;
      failed.reason = std::string("cannot wait for the handshake: ") + std::strerror(errno);
      return failed;
    }
    const std::size_t room = kMostHandshakeBytes + 1 - got.size();
    const ssize_t n = recv(fd, buffer, room, MSG_PEEK | MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      HandshakeRead closed;
      closed.state = HandshakeState::Refused;
      closed.reason = got.empty() ? "the connection closed before a handshake"
                                  : "the connection closed in the middle of the handshake";
      return closed;
    }
    const std::string seen = got + std::string(buffer, static_cast<std::size_t>(n));
    HandshakeRead read = ParseRloginHandshake(seen);
    // Take from the socket what belongs to the handshake: all that was seen while it is not
    // whole, only its own bytes once it is.
    const std::size_t take = read.state == HandshakeState::Complete ? read.length - got.size()
                                                                    : static_cast<std::size_t>(n);
    if (recv(fd, buffer, take, MSG_DONTWAIT) != static_cast<ssize_t>(take)) {
      read.state = HandshakeState::Refused;
      read.reason = "the connection failed during the handshake";
      return read;
    }
    got = seen.substr(0, got.size() + take);
    if (read.state != HandshakeState::Incomplete) return read;
  }
}

// A file systemd handed over with LoadCredential=: in the service's own read-only credentials
// directory, root's with an ACL that lets only the service's user read it, which stat shows as
// a group read bit (the ACL's mask). That bit is no other user's access there.
bool InCredentialsDirectory(const std::string& path) {
  const char* named = std::getenv("CREDENTIALS_DIRECTORY");
  if (named == nullptr || *named != '/') return false;
  std::string dir = named;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  const std::size_t slash = path.rfind('/');
  return slash != std::string::npos && path.substr(0, slash) == dir;
}

bool IsListening(int fd) {
  int listening = 0;
  socklen_t length = sizeof listening;
  return getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) == 0 && listening != 0;
}

// What is wrong with fd as the caller's connection; empty when it is a connected stream socket.
std::string ConnectionProblem(int fd, const std::string& what) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return what + " is not open";
  if (!S_ISSOCK(st.st_mode)) return what + " is no socket";
  int type = 0;
  socklen_t length = sizeof type;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM) {
    return what + " is no stream socket";
  }
  if (IsListening(fd)) {
    return what + " is a listening socket: run the server once per connection (systemd " +
           "Accept=yes, inetd nowait)";
  }
  sockaddr_storage peer{};
  socklen_t peerLength = sizeof peer;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) {
    return what + " is not connected";
  }
  return {};
}

}  // namespace

NodeClaim::~NodeClaim() {
  if (fd_ >= 0) close(fd_);
}

NodeClaim::NodeClaim(NodeClaim&& other) noexcept : fd_(other.fd_), node_(other.node_) {
  other.fd_ = -1;
  other.node_ = 0;
}

NodeClaim& NodeClaim::operator=(NodeClaim&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.fd_;
    node_ = other.node_;
    other.fd_ = -1;
    other.node_ = 0;
  }
  return *this;
}

NodeClaim ClaimLowestNode(const std::string& lockPath, int nodes, std::string& problem) {
  FileFailure failed;
  const int fd = OpenRegularFile(lockPath, O_RDWR | O_CREAT, 0600, failed);
  if (fd < 0) {
    problem = failed.what + (failed.err != 0 ? ": " + std::string(std::strerror(failed.err)) : "");
    return {};
  }
  // Open-file-description locks: held by this open alone, so a second claim in the same
  // process is refused too, and released when the process ends however it ends.
  for (int node = 1; node <= nodes; ++node) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = node - 1;
    lock.l_len = 1;
    if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return NodeClaim(fd, node);
    if (errno != EAGAIN && errno != EACCES && errno != EINTR) {
      problem = "cannot lock " + lockPath + ": " + std::strerror(errno);
      close(fd);
      return {};
    }
  }
  close(fd);
  return {};
}

BoardsFileRead ReadBoardsFile(const std::string& path) {
  BoardsFileRead read;
  const std::string named = "BOARDS file " + path;
  PrivateFile file;
  std::string problem;
  if (ReadPrivateFile(path, kLargestBoardsFile, file, problem)) {
    // It holds the boards' secrets: nobody else may read or change it.
    problem = PrivateFileProblem(file, InCredentialsDirectory(path) ? 0040U : 0U);
  }
  if (!problem.empty()) {
    read.error = named + ": " + problem;
    return read;
  }
  BoardListRead parsed = ParseBoardList(file.bytes);
  if (!parsed.list) {
    read.error = named + " line " + std::to_string(parsed.line) + ": " + parsed.error;
    return read;
  }
  read.list = std::move(parsed.list);
  return read;
}

ServerConnection FindServerConnection() {
  ServerConnection found;
  const char* pid = std::getenv("LISTEN_PID");
  const char* fds = std::getenv("LISTEN_FDS");
  const bool handedOver = pid != nullptr && fds != nullptr &&
                          std::strtol(pid, nullptr, 10) == static_cast<long>(getpid());
  if (handedOver) {
    const long count = std::strtol(fds, nullptr, 10);
    // Children of this run (the sysop's shell) are not the ones the sockets were meant for.
    unsetenv("LISTEN_PID");
    unsetenv("LISTEN_FDS");
    unsetenv("LISTEN_FDNAMES");
    if (count != 1) {
      found.error = "socket activation handed over " + std::string(fds) +
                    " descriptors; the server takes exactly one connection (Accept=yes)";
      return found;
    }
    found.error = ConnectionProblem(kListenFdsStart, "descriptor 3 from socket activation");
    if (found.error.empty()) {
      found.fd = kListenFdsStart;
      fcntl(found.fd, F_SETFD, FD_CLOEXEC);
    }
    return found;
  }
  found.error = ConnectionProblem(STDIN_FILENO, "standard input");
  if (found.error.empty()) {
    found.fd = STDIN_FILENO;
  } else {
    found.error += " (start the server from a socket unit with Accept=yes, or from inetd)";
  }
  return found;
}

std::optional<int> AdmitRloginCaller(const std::string& boardsPath, NodeClaim& claim) {
  const ServerConnection connection = FindServerConnection();
  if (connection.fd < 0) {
    std::fprintf(stderr, "%s --rlogin: %s\n", kJournalName, connection.error.c_str());
    return 1;
  }
  const int fd = connection.fd;
  // The door writes a screen in many small pieces: Nagle's wait for the caller's delayed
  // acknowledgement would hold each screen back by tens of milliseconds. (A Unix socket says
  // no, and needs nothing.)
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  const Journal journal(fd);
  const std::string peer = PeerText(fd);

  const BoardsFileRead boards = ReadBoardsFile(boardsPath);
  if (!boards.list) {
    journal.Line(LOG_ERR, boards.error);
    shutdown(fd, SHUT_RDWR);
    return 1;
  }
  const auto refuse = [&](const std::string& reason) {
    journal.Line(LOG_NOTICE, "rlogin from " + peer + " refused: " + reason);
    SayAndClose(fd, kAccessDenied);
    return 0;
  };
  const HandshakeRead handshake = ReadHandshake(fd);
  if (handshake.state != HandshakeState::Complete) return refuse(handshake.reason);
  const RloginCaller caller = IdentifyRloginCaller(handshake.fields, *boards.list);
  if (caller.board == nullptr) return refuse(caller.reason);
  // The handshake is taken: from here on the connection carries the visit.
  SendPlain(fd, std::string_view("\0", 1));

  std::string problem;
  claim = ClaimLowestNode(kNodeLockFile, boards.list->nodes, problem);
  if (claim.node() == 0) {
    journal.Line(
        problem.empty() ? LOG_NOTICE : LOG_ERR,
        "rlogin from " + peer + " for " + Printable(caller.player) + ": " +
            (problem.empty() ? "all " + std::to_string(boards.list->nodes) + " nodes are busy"
                             : problem));
    SayAndClose(fd, kAllNodesBusy);
    return problem.empty() ? 0 : 1;
  }

  const BoardEntry& board = *caller.board;
  // A socket caller of that board, as a DOOR32.SYS would describe one, but from the handshake
  // and the board's line: nothing is read and nothing written back.
  session.startup.rloginCaller = 1;
  session.startup.rloginUtf8 = board.charset == BoardCharset::Utf8 ? 1 : 0;
  session.bbs.dropFileKind = DropFileKind::Door32Sys;
  session.bbs.callerCommType = 2;
  session.bbs.callerHandle = fd;
  session.bbs.commPort = 1;
  session.bbs.useFossil = 1;
  session.bbs.displayOn = -1;
  session.bbs.graphicsOn = -1;
  session.bbs.userName = caller.player;
  session.bbs.aliasName = caller.player;
  session.startup.bbsName = board.name;
  session.dropFields = Door32Fields{.dropBbsName = board.name, .graphicsText = {}};
  session.bbs.nodeNumber = static_cast<std::int16_t>(claim.node());
  session.bbs.minutesLeftAtStart = static_cast<std::int16_t>(board.minutes);
  session.bbs.timeAllowed = static_cast<std::int16_t>(board.minutes);
  session.bbs.timesOn = 1;
  session.bbs.connectSpeedText = "RLOGIN";
  session.bbs.portSpeedText = "RLOGIN";
  journal.Line(LOG_INFO, "rlogin from " + peer + ": " + Printable(caller.player) + " on node " +
                             std::to_string(claim.node()) +
                             (caller.swapped ? " (client-user and server-user swapped)" : ""));
  return std::nullopt;
}

}  // namespace ct
