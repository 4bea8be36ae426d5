// SPDX-License-Identifier: MIT
// The built program with the caller on a real socket the BBS hands over as descriptor 4,
// standard input on the null device: DOOR32.SYS handles, the SOCKET= word, telnet and UTF-8.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/screen_model.h"

namespace ct::test {
namespace {

namespace fs = std::filesystem;

constexpr int kWaitMs = 15000;
constexpr int kInheritedFd = 4;
const std::string kIac = "\xff";
constexpr char kNawsReport[] = "\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0";  // 80 x 24: 80 is "P"

std::int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Two connected stream sockets: a socket pair, or both ends of a TCP connection on the
// loopback address.
struct Connection {
  int caller = -1;  // the test's end
  int door = -1;    // the end the program inherits
};

Connection SocketPair() {
  int fds[2] = {-1, -1};
  EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0) << std::strerror(errno);
  return {fds[0], fds[1]};
}

Connection LoopbackTcp() {
  Connection c;
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t length = sizeof addr;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
    ADD_FAILURE() << "loopback listener: " << std::strerror(errno);
    if (listener >= 0) close(listener);
    return c;
  }
  c.caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (connect(c.caller, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ADD_FAILURE() << "connect: " << std::strerror(errno);
  }
  c.door = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  close(listener);
  return c;
}

// The program started as a BBS that hands over its socket starts a door, and a scripted
// caller at the other end of that socket.
class SocketDoor {
 public:
  SocketDoor(const fs::path& dir, Connection connection, const std::vector<std::string>& args,
             const std::map<std::string, std::string>& extraEnv, bool utf8Caller)
      : caller_(connection.caller), door_(connection.door), utf8_(utf8Caller) {
    std::vector<std::string> argStrings{CHERRY_BINARY};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::map<std::string, std::string> env{{"PATH", "/usr/local/bin:/usr/bin:/bin"},
                                           {"LC_ALL", "C"},
                                           {"HOME", dir.string()},
                                           {"CHERRY_MONITOR_DIR", (dir / "monitor").string()}};
    for (const auto& [k, v] : extraEnv) env[k] = v;
    std::vector<std::string> envStrings;
    for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
    std::vector<char*> argv, envp;
    for (auto& s : argStrings) argv.push_back(s.data());
    argv.push_back(nullptr);
    for (auto& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
    const std::string workDir = dir.string();
    int errPipe[2] = {-1, -1};
    EXPECT_EQ(pipe2(errPipe, O_CLOEXEC), 0);

    // Before the fork: the door shares this open file and sets its own flags on it at once.
    doorFlags_ = fcntl(door_, F_GETFL);
    pid_ = fork();
    if (pid_ == 0) {
      const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
      if (null < 0 || chdir(workDir.c_str()) != 0) _exit(125);
      // The socket lands on 4 without close-on-exec; whatever else was open stays behind.
      if (door_ == kInheritedFd) {
        fcntl(door_, F_SETFD, 0);
      } else if (dup2(door_, kInheritedFd) < 0) {
        _exit(126);
      }
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      dup2(errPipe[1], STDERR_FILENO);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    close(errPipe[1]);
    err_ = errPipe[0];
    fcntl(err_, F_SETFL, O_NONBLOCK);
    pidFd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  }

  ~SocketDoor() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      int ws = 0;
      waitpid(pid_, &ws, 0);
    }
    for (int fd : {caller_, door_, err_, pidFd_}) {
      if (fd >= 0) close(fd);
    }
  }
  SocketDoor(const SocketDoor&) = delete;
  SocketDoor& operator=(const SocketDoor&) = delete;

  bool WaitForText(const std::string& text, int timeoutMs = kWaitMs) {
    const std::int64_t end = NowMs() + timeoutMs;
    while (!ScreenHas(text)) {
      const std::int64_t left = end - NowMs();
      if (left <= 0 || !Pump(static_cast<int>(left))) return ScreenHas(text);
    }
    return true;
  }
  // Until the program has sent nothing for quietMs: it waits for a key.
  bool WaitForQuiet(int quietMs = 400, int timeoutMs = kWaitMs) {
    const std::int64_t end = NowMs() + timeoutMs;
    while (NowMs() < end) {
      if (!Pump(quietMs)) return true;
    }
    return false;
  }
  bool WaitForPrompt(const std::string& text) { return WaitForText(text) && WaitForQuiet(); }

  bool ScreenHas(const std::string& text) const {
    for (int row = 1; row <= ScreenModel::kRows; ++row) {
      if (screen_.RowText(row).find(text) != std::string::npos) return true;
    }
    return false;
  }
  std::string Dump() const {
    std::string out;
    for (int row = 1; row <= ScreenModel::kRows; ++row) out += screen_.RowText(row) + "\n";
    return out;
  }

  void Write(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = write(caller_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ADD_FAILURE() << "write to the door: " << std::strerror(errno);
        return;
      }
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  // The door connected to the board's listener itself: that connection is the caller's from
  // here on, in place of the one handed over.
  bool AcceptCaller(int listener, int timeoutMs = kWaitMs) {
    pollfd p{listener, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    const int board = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (board < 0) return false;
    if (caller_ >= 0) close(caller_);
    caller_ = board;
    return true;
  }
  // The caller hangs up.
  void HangUp() {
    close(caller_);
    caller_ = -1;
  }

  // The raw wait status once the program has ended.
  std::optional<int> WaitExit(int timeoutMs = kWaitMs) {
    const std::int64_t end = NowMs() + timeoutMs;
    while (!exited_) {
      int ws = 0;
      if (waitpid(pid_, &ws, WNOHANG) == pid_) {
        exited_ = true;
        status_ = ws;
        break;
      }
      const std::int64_t left = end - NowMs();
      if (left <= 0) return std::nullopt;
      Pump(static_cast<int>(std::min<std::int64_t>(left, 50)));
    }
    return status_;
  }

  std::string ErrorOutput() {
    char buf[4096];
    for (ssize_t n; (n = read(err_, buf, sizeof buf)) > 0;)
      errors_.append(buf, static_cast<std::size_t>(n));
    return errors_;
  }
  const std::string& received() const { return received_; }
  int probesAnswered() const { return probes_; }
  // The flags of the door's end of the socket as the door left them (shared with the child).
  int DoorFlagsNow() const { return fcntl(door_, F_GETFL); }
  int DoorFlagsAtStart() const { return doorFlags_; }

 private:
  // Reads what the door sent, answering its cursor-position probe; false when nothing came.
  bool Pump(int timeoutMs) {
    pollfd p[2];
    nfds_t n = 0;
    const bool reading = caller_ >= 0 && !ended_;
    if (reading) p[n++] = {caller_, POLLIN, 0};
    if (pidFd_ >= 0 && !exited_) p[n++] = {pidFd_, POLLIN, 0};
    if (n == 0 || poll(p, n, timeoutMs) <= 0 || !reading || (p[0].revents & POLLIN) == 0) {
      return false;
    }
    char buf[4096];
    const ssize_t got = read(caller_, buf, sizeof buf);
    if (got <= 0) {
      ended_ = got == 0;  // the door's end is closed: nothing more will come
      return false;
    }
    const std::string_view bytes(buf, static_cast<std::size_t>(got));
    received_.append(bytes);
    screen_.Feed(utf8_ ? terminal_.Feed(bytes) : std::string(bytes));
    // A probe may arrive split: look again from a little before the new bytes.
    for (std::size_t at = received_.find("\x1b[6n", scanned_); at != std::string::npos;
         at = received_.find("\x1b[6n", scanned_)) {
      Write("\x1b[1;1R");
      ++probes_;
      scanned_ = at + 4;
    }
    if (received_.size() > scanned_ + 3) scanned_ = received_.size() - 3;
    return true;
  }

  int caller_;
  int door_;
  bool utf8_;
  int err_ = -1;
  int pidFd_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  bool ended_ = false;
  int status_ = 0;
  int doorFlags_ = 0;
  int probes_ = 0;
  std::size_t scanned_ = 0;
  std::string received_;
  std::string errors_;
  Utf8ToCp437 terminal_;
  ScreenModel screen_;
};

std::string Lines(std::initializer_list<std::string> lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

class SocketLine : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    dir = fs::temp_directory_path() /
          ("cherry-socket-" + std::to_string(rd()) + std::to_string(rd()));
    const fs::path demo = CHERRY_DEMO_DIR;
    if (fs::exists(demo / "SETUP.DAT")) {
      fs::copy(demo, dir, fs::copy_options::recursive);
    } else {
      fs::create_directories(dir / "data");
      std::ofstream(dir / "SETUP.DAT", std::ios::binary) << "data/\r\n\r\n\r\n\r\n\r\n";
    }
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  // The door configuration file naming the drop file; its path for the command line.
  std::string Configure(const std::string& dropName, const std::string& dropBytes) {
    std::ofstream(dir / dropName, std::ios::binary) << dropBytes;
    std::ofstream(dir / "door.cfg", std::ios::binary)
        << (dir / dropName).string() << "\r\nSocket BBS\r\nJane\r\nSysop\r\n";
    return (dir / "door.cfg").string();
  }

  static std::string Door32(const std::string& commType, const std::string& handle) {
    return Lines({commType, handle, "115200", "Test BBS 1.0", "12", "Sam Socket", "Sammy", "50",
                  "60", "1", "2"});
  }

  // Title, menu, quit, goodbye: the orderly visit; the program ends with status 0.
  static void VisitAndQuit(SocketDoor& door) {
    ASSERT_TRUE(door.WaitForText("Version 2.3")) << door.Dump() << door.ErrorOutput();
    ASSERT_TRUE(door.WaitForQuiet());
    door.Write("\r");
    ASSERT_TRUE(door.WaitForPrompt("M a i n  M e n u")) << door.Dump();
    door.Write("Q");
    ASSERT_TRUE(door.WaitForText("Thank you for playing!")) << door.Dump();
    ASSERT_TRUE(door.WaitForQuiet());
    door.Write("\r");
    ExpectCleanEnd(door);
  }

  static void ExpectCleanEnd(SocketDoor& door) {
    const std::optional<int> status = door.WaitExit();
    ASSERT_TRUE(status.has_value()) << "still running:\n" << door.Dump();
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0) << door.ErrorOutput();
    EXPECT_GE(door.probesAnswered(), 1);  // the terminal check went over the socket
    // The BBS gets its socket back as it gave it.
    EXPECT_EQ(door.DoorFlagsNow(), door.DoorFlagsAtStart());
  }

  fs::path dir;
};

TEST_F(SocketLine, Door32SysWithTheSocketHandle) {
  const std::string cfg = Configure("DOOR32.SYS", Door32("2", std::to_string(kInheritedFd)));
  SocketDoor door(dir, SocketPair(), {cfg}, {}, false);
  VisitAndQuit(door);
  // CP437 as it stands: the title's frame corner is the byte itself.
  EXPECT_NE(door.received().find("\xda\xc4\xc4"), std::string::npos);
}

// A board that writes type 0 with a live socket number; a telnet caller on TCP whose terminal
// reports its size at the menu, and who asked for UTF-8.
TEST_F(SocketLine, Door32SysTypeZeroWithALiveSocketOverTcp) {
  const std::string cfg = Configure("door32.sys", Door32("0", std::to_string(kInheritedFd)));
  SocketDoor door(dir, LoopbackTcp(), {cfg}, {{"CHERRY_CALLER_UTF8", "1"}}, true);
  door.Write(kIac + "\xfb\x1f" + kIac + "\xfb\x18" + kIac + "\xfd\x03");  // WILL NAWS ... DO SGA
  ASSERT_TRUE(door.WaitForText("Version 2.3")) << door.Dump() << door.ErrorOutput();
  // The caller's terminal decodes UTF-8 and shows the CP437 frame the door drew.
  EXPECT_NE(door.Dump().find("\xda\xc4\xc4"), std::string::npos) << door.Dump();
  EXPECT_NE(door.received().find("\u250c\u2500\u2500"), std::string::npos);
  ASSERT_TRUE(door.WaitForQuiet());
  door.Write("\r");
  ASSERT_TRUE(door.WaitForPrompt("M a i n  M e n u")) << door.Dump();
  const std::string naws(kNawsReport, sizeof kNawsReport - 1);
  door.Write(naws.substr(0, 5));  // split across two reads
  ASSERT_TRUE(door.WaitForQuiet(200));
  door.Write(naws.substr(5));
  ASSERT_TRUE(door.WaitForQuiet(600));
  EXPECT_TRUE(door.ScreenHas("M a i n  M e n u")) << "the size report played:\n" << door.Dump();
  door.Write("Q");
  ASSERT_TRUE(door.WaitForText("Thank you for playing!")) << door.Dump();
  ASSERT_TRUE(door.WaitForQuiet());
  door.Write("\r");
  ExpectCleanEnd(door);
}

// A listening socket of the board's: TCP on the loopback address or a Unix socket path.
struct BoardListener {
  explicit BoardListener(const std::string& path = {}) {
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (path.empty()) {
      auto* in = reinterpret_cast<sockaddr_in*>(&storage);
      in->sin_family = AF_INET;
      in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      length = sizeof *in;
    } else {
      auto* un = reinterpret_cast<sockaddr_un*>(&storage);
      un->sun_family = AF_UNIX;
      std::strncpy(un->sun_path, path.c_str(), sizeof un->sun_path - 1);
      length = sizeof *un;
    }
    fd = socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&storage), length), 0) << std::strerror(errno);
    EXPECT_EQ(listen(fd, 1), 0);
    getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length);
    if (path.empty()) {
      target =
          "127.0.0.1:" + std::to_string(ntohs(reinterpret_cast<sockaddr_in*>(&storage)->sin_port));
    } else {
      target = path;
    }
  }
  ~BoardListener() { close(fd); }
  BoardListener(const BoardListener&) = delete;
  BoardListener& operator=(const BoardListener&) = delete;
  int fd = -1;
  std::string target;
};

// ENiGMA's socket mode and WWIV's listen-socket modes: the board listens and the door
// connects to it, whatever the drop file says of a port.
TEST_F(SocketLine, ConnectWordReachesTheBoardsListener) {
  std::string doorSys = Lines({"COM1:", "38400", "8", "1", "38400", "Y", "N", "N", "N", "Dee Sys"});
  for (int line = 11; line <= 52; ++line)
    doorSys += line == 19 ? "60\r\n" : line == 20 ? "GR\r\n" : "\r\n";
  for (const bool unixSocket : {false, true}) {
    SCOPED_TRACE(unixSocket ? "Unix socket" : "TCP");
    const std::string cfg = Configure("DOOR.SYS", doorSys);
    BoardListener board(unixSocket ? (dir / "door.sock").string() : std::string());
    SocketDoor door(dir, SocketPair(), {cfg, "CONNECT=" + board.target}, {}, false);
    ASSERT_TRUE(door.AcceptCaller(board.fd)) << door.ErrorOutput();
    VisitAndQuit(door);
  }
}

TEST_F(SocketLine, ConnectWordWithNobodyListeningFailsStartUpSayingWhy) {
  int freePort = 0;
  {
    BoardListener gone;
    freePort = std::stoi(gone.target.substr(gone.target.rfind(':') + 1));
  }
  const std::string target = "127.0.0.1:" + std::to_string(freePort);
  const std::string cfg = Configure("DOOR32.SYS", Door32("2", std::to_string(kInheritedFd)));
  SocketDoor door(dir, SocketPair(), {cfg, "CONNECT=" + target}, {}, false);
  const std::optional<int> status = door.WaitExit();
  ASSERT_TRUE(status.has_value());
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 1);
  EXPECT_NE(door.ErrorOutput().find("Cannot connect to the caller's line " + target + ": " +
                                    std::strerror(ECONNREFUSED)),
            std::string::npos)
      << door.ErrorOutput();
  EXPECT_EQ(door.received(), "") << "nothing goes to the handle the file names";
}

// DOOR.SYS and the SOCKET= word, no /FD: the socket is the line all the same. A flood of
// telnet commands at the menu types nothing and does not stop the door.
TEST_F(SocketLine, SocketWordWithDoorSys) {
  std::string doorSys = Lines({"COM1:", "38400", "8", "1", "38400", "Y", "N", "N", "N", "Dee Sys"});
  for (int line = 11; line <= 52; ++line)
    doorSys += line == 19 ? "60\r\n" : line == 20 ? "GR\r\n" : "\r\n";
  const std::string cfg = Configure("DOOR.SYS", doorSys);
  SocketDoor door(dir, SocketPair(), {cfg, "SOCKET=4"}, {}, false);
  ASSERT_TRUE(door.WaitForText("Version 2.3")) << door.Dump() << door.ErrorOutput();
  ASSERT_TRUE(door.WaitForQuiet());
  door.Write("\r");
  ASSERT_TRUE(door.WaitForPrompt("M a i n  M e n u")) << door.Dump();
  std::string flood;
  for (int i = 0; i < 20000; ++i) flood += kIac + "\xf1" + kIac + "\xfd\x50";  // NOP, DO 80
  door.Write(flood);
  ASSERT_TRUE(door.WaitForQuiet(600));
  EXPECT_TRUE(door.ScreenHas("M a i n  M e n u")) << door.Dump();
  door.Write("Q");
  ASSERT_TRUE(door.WaitForText("Thank you for playing!")) << door.Dump();
  ASSERT_TRUE(door.WaitForQuiet());
  door.Write("\r");
  ExpectCleanEnd(door);
  // DOOR.SYS is written back as usual.
  std::ifstream written(dir / "DOOR.SYS", std::ios::binary);
  std::string first;
  std::getline(written, first);
  EXPECT_EQ(first, "COM1:\r");
}

TEST_F(SocketLine, ACallerHangingUpEndsTheRun) {
  const std::string cfg = Configure("DOOR32.SYS", Door32("2", std::to_string(kInheritedFd)));
  SocketDoor door(dir, SocketPair(), {cfg}, {}, false);
  ASSERT_TRUE(door.WaitForText("Version 2.3")) << door.Dump() << door.ErrorOutput();
  ASSERT_TRUE(door.WaitForQuiet());
  door.HangUp();
  const std::optional<int> status = door.WaitExit();
  ASSERT_TRUE(status.has_value()) << "a hung-up caller kept the door running";
  EXPECT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
}

}  // namespace
}  // namespace ct::test
