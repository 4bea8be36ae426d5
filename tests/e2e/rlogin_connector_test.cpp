// SPDX-License-Identifier: MIT
// The built program as a board's connector to a door server: started as a board starts it (on
// a pty with /FD, on an inherited socket with SOCKET=), in front of a fake rlogin server on
// the loopback address that checks the handshake and plays a few lines.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/bbs_run.h"
#include "platform/screen_model.h"
#include "support/rlogin_caller.h"

namespace ct::test {
namespace {

using namespace std::string_literals;

constexpr int kWaitMs = 15000;
constexpr char kSecret[] = "test-secret-42";
constexpr char kTag[] = "CHERRY";
constexpr char kNotAvailable[] = "The game is not available now. Please try again later.";

std::int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// A listener on a loopback port of its own (its number in port); -1, the test failed, when
// there is none.
int ListenOnLoopback(int& port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof addr;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(fd, 4) != 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
    ADD_FAILURE() << "loopback listener: " << std::strerror(errno);
    if (fd >= 0) close(fd);
    return -1;
  }
  port = ntohs(addr.sin_port);
  return fd;
}

// The first connection to listener within kWaitMs; -1 when none came or stop was set first.
int AcceptWithin(int listener, const std::atomic<bool>& stop) {
  const std::int64_t end = NowMs() + kWaitMs;
  int fd = -1;
  while (fd < 0 && !stop && NowMs() < end) {
    pollfd p{listener, POLLIN, 0};
    if (poll(&p, 1, 100) > 0) fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  }
  return fd;
}

// What the server does once it has the handshake.
enum class Play {
  Visit,          // the NUL, a greeting, waits for X, says goodbye and closes
  Refuse,         // "Access denied." instead of the NUL, and closes
  CloseAtOnce,    // the NUL, then closes without a word
  ResetMidVisit,  // the NUL and a line, then resets the connection
};

// A door server on the loopback address for one connection, in a thread of its own.
class FakeRloginServer {
 public:
  explicit FakeRloginServer(Play play) : play_(play) {
    listener_ = ListenOnLoopback(port_);
    if (listener_ < 0) return;
    thread_ = std::thread([this] { Serve(); });
  }
  ~FakeRloginServer() {
    stop_ = true;
    Join();
    if (listener_ >= 0) close(listener_);
  }
  FakeRloginServer(const FakeRloginServer&) = delete;
  FakeRloginServer& operator=(const FakeRloginServer&) = delete;

  std::string target() const { return "127.0.0.1:" + std::to_string(port_); }
  // Waits for the server's thread; what it saw may be read from then on.
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  // Gives up waiting for a connection (or anything else) and joins.
  void Stop() {
    stop_ = true;
    Join();
  }
  bool connected = false;
  std::vector<std::string> handshake;  // the four strings, the empty one first
  std::string keys;                    // what came after the handshake

 private:
  void SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  // Reads into got until done() holds, the peer ends or the time is up.
  template <typename Done>
  void ReadUntil(int fd, std::string& got, Done done) {
    const std::int64_t end = NowMs() + kWaitMs;
    while (!done() && !stop_) {
      const std::int64_t left = end - NowMs();
      if (left <= 0) return;
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(std::min<std::int64_t>(left, 100))) <= 0) continue;
      char buf[1024];
      const ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return;
      got.append(buf, static_cast<std::size_t>(n));
    }
  }
  void Serve() {
    const int fd = AcceptWithin(listener_, stop_);
    if (fd < 0) return;
    connected = true;
    std::string got;
    auto nuls = [&] { return std::count(got.begin(), got.end(), '\0'); };
    ReadUntil(fd, got, [&] { return nuls() >= 4 || got.size() > 2048; });
    std::size_t start = 0;
    for (int i = 0; i < 4 && start <= got.size(); ++i) {
      const std::size_t nul = got.find('\0', start);
      if (nul == std::string::npos) break;
      handshake.push_back(got.substr(start, nul - start));
      start = nul + 1;
    }
    keys = got.substr(std::min(start, got.size()));
    switch (play_) {
      case Play::Visit:
        SendAll(fd, "\0\x1b[2J\x1b[1;1HWelcome to the test server, "s +
                        (handshake.size() > 2 ? handshake[2] : "") + "\r\nPress X: ");
        ReadUntil(fd, keys, [&] { return keys.find_first_of("xX") != std::string::npos; });
        SendAll(fd, "\r\nYou pressed X.\r\nGoodbye from the server.\r\n");
        break;
      case Play::Refuse:
        SendAll(fd, "Access denied.\r\n");
        break;
      case Play::CloseAtOnce:
        SendAll(fd, "\0"s);
        break;
      case Play::ResetMidVisit: {
        SendAll(fd, "\0Welcome, and goodbye at once.\r\n"s);
        const linger reset{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        break;
      }
    }
    close(fd);
  }

  Play play_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class RloginConnector : public ::testing::Test {
 protected:
  void SetUp() override {
    root = FreshTempDir("cherry-connector");
    node = MakeNodeDir(root / "node1", root / "data", DropKind::DoorSys);
    secretFile = node.dir / "board.secret";
    WriteSecret(0600);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  void WriteSecret(mode_t mode) {
    WriteBytes(secretFile, std::string(kSecret) + "\n");
    chmod(secretFile.c_str(), mode);
  }
  std::map<std::string, std::string> BoardEnv() const {
    return {{"CHERRY_BOARD_TAG", kTag}, {"CHERRY_BOARD_SECRET_FILE", secretFile.string()}};
  }
  NodeOptions PtyOptions(const std::string& target) const {
    NodeOptions options;
    options.node = node;
    options.env = BoardEnv();
    options.extraArgs = {"RLOGIN=" + target};
    return options;
  }
  std::string ErrorLog() const {
    const fs::path log = node.dir / "JAMBWERK.ERR";
    return fs::exists(log) ? ReadBytes(log) : std::string();
  }

  fs::path root;
  NodeDir node;
  fs::path secretFile;
};

// The handshake as the server must see it: the board's secret, "[TAG]name", the terminal.
void ExpectHandshake(const FakeRloginServer& server, const std::string& name) {
  ASSERT_EQ(server.handshake.size(), 4U);
  EXPECT_EQ(server.handshake[0], "");
  EXPECT_EQ(server.handshake[1], kSecret);
  EXPECT_EQ(server.handshake[2], std::string("[") + kTag + "]" + name);
  EXPECT_EQ(server.handshake[3].rfind("ansi/", 0), 0U) << server.handshake[3];
}

TEST_F(RloginConnector, TheCallerOnThePtyPlaysTheServersVisit) {
  FakeRloginServer server(Play::Visit);
  const int before = MinuteOfDay();
  NodeOptions options = PtyOptions(server.target());
  options.localTerminal = true;
  BbsNode door(options);
  ASSERT_TRUE(door.WaitForText("Welcome to the test server, [CHERRY]John Doe", kWaitMs))
      << door.CallerDump() << door.ErrorOutput();
  // The sysop's local screen shows what the caller sees.
  EXPECT_TRUE(door.WaitFor([&] { return door.LocalShows("Welcome to the test server"); }, kWaitMs))
      << door.LocalDump();
  door.Send("x");
  ASSERT_TRUE(door.WaitForText("Goodbye from the server.", kWaitMs)) << door.CallerDump();
  const std::optional<int> status = door.WaitExit(kWaitMs);
  ASSERT_TRUE(status.has_value()) << door.CallerDump();
  EXPECT_EQ(ExitCode(*status), 0) << door.ErrorOutput();
  server.Join();
  ExpectHandshake(server, "John Doe");
  EXPECT_NE(server.keys.find('x'), std::string::npos);
  EXPECT_FALSE(door.CallerShows(kNotAvailable));
  EXPECT_EQ(DropFileProblems(node, before, MinuteOfDay()), "");
  EXPECT_EQ(ErrorLog(), "");
  // Nothing of the door's own game went to the caller: no title, no goodbye of its own.
  EXPECT_EQ(door.caller().output.find("Version 2.3"), std::string::npos);
  EXPECT_EQ(door.ErrorOutput().find(kSecret), std::string::npos);
}

// A caller on a serial line (the drop file's COM1, driven directly), the sysop at the board's
// own terminal: the caller's keys and the sysop's ordinary keys both reach the server.
TEST_F(RloginConnector, TheCallerOnASerialLineAndTheSysopsKeysReachTheServer) {
  FakeRloginServer server(Play::Visit);
  const int before = MinuteOfDay();
  NodeOptions options = PtyOptions(server.target());
  options.line = LineKind::Uart;
  BbsNode door(options);
  ASSERT_TRUE(door.WaitForText("Welcome to the test server, [CHERRY]John Doe", kWaitMs))
      << door.CallerDump() << door.ErrorOutput();
  door.Send("a");
  ASSERT_TRUE(door.WaitFor([&] { return door.LocalShows("Press X:"); }, kWaitMs))
      << door.LocalDump();
  door.SendLocal("x");
  ASSERT_TRUE(door.WaitForText("Goodbye from the server.", kWaitMs)) << door.CallerDump();
  const std::optional<int> status = door.WaitExit(kWaitMs);
  ASSERT_TRUE(status.has_value()) << door.CallerDump();
  EXPECT_EQ(ExitCode(*status), 0) << door.ErrorOutput();
  server.Join();
  ExpectHandshake(server, "John Doe");
  EXPECT_EQ(server.keys, "ax");
  EXPECT_EQ(DropFileProblems(node, before, MinuteOfDay()), "");
  EXPECT_EQ(ErrorLog(), "");
}

// The drop file's minutes left are the visit's on the server too: a caller with less time than
// a visit needs is sent back as from any visit, his time used up.
TEST_F(RloginConnector, TheDropFilesMinutesLeftCapTheVisit) {
  node = MakeNodeDir(root / "short", root / "data", DropKind::DoorSys, Caller{"Tim", "Short", 1});
  secretFile = node.dir / "board.secret";
  WriteSecret(0600);
  FakeRloginServer server(Play::Visit);
  const int before = MinuteOfDay();
  BbsNode door(PtyOptions(server.target()));
  ASSERT_TRUE(door.WaitForText("Sorry, but your time has expired!", kWaitMs))
      << door.CallerDump() << door.ErrorOutput();
  const std::optional<int> status = door.WaitExit(kWaitMs);
  ASSERT_TRUE(status.has_value()) << door.CallerDump();
  EXPECT_EQ(ExitCode(*status), 0);
  server.Join();
  ExpectHandshake(server, "Tim Short");
  EXPECT_EQ(server.keys.find_first_of("xX"), std::string::npos);
  EXPECT_EQ(DropFileProblems(node, before, MinuteOfDay()), "");
  EXPECT_EQ(ErrorLog(), "");
}

// Every way the server cannot be had ends the same for the board: the one plain line to the
// caller, the drop file written back, status 0, the reason on standard error and in the log.
struct Unavailable {
  const char* what;
  std::optional<Play> play;  // none: nobody listens
  mode_t secretMode;
  const char* reason;  // in the line on standard error
  const char* code;    // in the JAMBWERK.ERR line
  bool serverReached;
};

const Unavailable kUnavailable[] = {
    {"Refused", Play::Refuse, 0600, "refused the caller: \"Access denied.\"", "#  70 ", true},
    {"ClosedAtOnce", Play::CloseAtOnce, 0600, "ended the connection without a word", "#  57 ",
     true},
    {"ResetMidVisit", Play::ResetMidVisit, 0600, "broke", "#  57 ", true},
    {"Unreachable", std::nullopt, 0600, "cannot be reached", "#  68 ", false},
    {"SecretReadableByOthers", Play::Visit, 0644, "other than its owner", "#  75 ", false},
    {"SecretReadableByTheGroup", Play::Visit, 0640, "other than its owner", "#  75 ", false},
};

class ServerUnavailable : public RloginConnector,
                          public ::testing::WithParamInterface<Unavailable> {};

TEST_P(ServerUnavailable, LeavesOnePlainLineAndTheDropFileWrittenBack) {
  const Unavailable& c = GetParam();
  WriteSecret(c.secretMode);
  std::optional<FakeRloginServer> server;
  if (c.play) server.emplace(*c.play);
  const int before = MinuteOfDay();
  BbsNode door(PtyOptions(server ? server->target() : DeadLoopbackTarget()));
  ASSERT_TRUE(door.WaitForText(kNotAvailable, kWaitMs)) << door.CallerDump() << door.ErrorOutput();
  const std::optional<int> status = door.WaitExit(kWaitMs);
  ASSERT_TRUE(status.has_value()) << door.CallerDump();
  EXPECT_EQ(ExitCode(*status), 0);
  if (server) {
    if (c.serverReached) {
      server->Join();
    } else {
      server->Stop();
    }
    EXPECT_EQ(server->connected, c.serverReached);
    if (c.serverReached) ExpectHandshake(*server, "John Doe");
  }
  EXPECT_NE(door.ErrorOutput().find(c.reason), std::string::npos) << door.ErrorOutput();
  EXPECT_EQ(door.ErrorOutput().find(kSecret), std::string::npos);
  EXPECT_NE(ErrorLog().find(c.code), std::string::npos) << ErrorLog();
  EXPECT_NE(ErrorLog().find(" in Line 80 "), std::string::npos) << ErrorLog();
  EXPECT_EQ(DropFileProblems(node, before, MinuteOfDay()), "");
  // The plain line is all the caller got: no colours, nothing of the server's refusal.
  EXPECT_EQ(door.caller().output.find('\x1b'), std::string::npos) << door.caller().output;
  EXPECT_EQ(door.caller().output.find("Access denied."), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(RloginConnector, ServerUnavailable, ::testing::ValuesIn(kUnavailable),
                         [](const ::testing::TestParamInfo<Unavailable>& paramInfo) {
                           return std::string(paramInfo.param.what);
                         });

// The caller on a socket the board hands over as descriptor 4, standard input the null device.
TEST_F(RloginConnector, TheCallerOnAnInheritedSocketPlaysTheServersVisit) {
  FakeRloginServer server(Play::Visit);
  int pair[2] = {-1, -1};
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  const int caller = pair[0];
  const int before = MinuteOfDay();
  int errPipe[2] = {-1, -1};
  ASSERT_EQ(pipe2(errPipe, O_CLOEXEC), 0);
  std::vector<std::string> args{CHERRY_BINARY, node.config.string(), "SOCKET=4",
                                "RLOGIN=" + server.target()};
  std::vector<std::string> envs{"PATH=/usr/bin:/bin", "LC_ALL=C",
                                "CHERRY_MONITOR_DIR=" + (node.dir / "monitor").string()};
  for (const auto& [k, v] : BoardEnv()) envs.push_back(k + "=" + v);
  std::vector<char*> argv, envp;
  for (auto& s : args) argv.push_back(s.data());
  argv.push_back(nullptr);
  for (auto& s : envs) envp.push_back(s.data());
  envp.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0 || chdir(node.dir.c_str()) != 0 || dup2(pair[1], 4) < 0) _exit(125);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(errPipe[1], STDERR_FILENO);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(pair[1]);
  close(errPipe[1]);

  ScreenModel screen;
  std::string received;
  auto shows = [&](const std::string& text) {
    for (int row = 1; row <= ScreenModel::kRows; ++row) {
      if (screen.RowText(row).find(text) != std::string::npos) return true;
    }
    return false;
  };
  auto waitFor = [&](const std::string& text) {
    const std::int64_t end = NowMs() + kWaitMs;
    while (!shows(text) && NowMs() < end) {
      pollfd p{caller, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[4096];
      const ssize_t n = read(caller, buf, sizeof buf);
      if (n <= 0) break;
      received.append(buf, static_cast<std::size_t>(n));
      screen.Feed(std::string_view(buf, static_cast<std::size_t>(n)));
    }
    return shows(text);
  };
  EXPECT_TRUE(waitFor("Welcome to the test server, [CHERRY]John Doe")) << received;
  ASSERT_EQ(write(caller, "x", 1), 1);
  EXPECT_TRUE(waitFor("Goodbye from the server.")) << received;

  int ws = 0;
  const std::int64_t end = NowMs() + kWaitMs;
  pid_t done = 0;
  while ((done = waitpid(pid, &ws, WNOHANG)) == 0 && NowMs() < end) usleep(20000);
  if (done == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &ws, 0);
    ADD_FAILURE() << "the connector did not end";
  }
  std::string errors;
  char buf[4096];
  for (ssize_t n; (n = read(errPipe[0], buf, sizeof buf)) > 0;)
    errors.append(buf, static_cast<std::size_t>(n));
  close(errPipe[0]);
  close(caller);
  EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0) << errors;
  server.Join();
  ExpectHandshake(server, "John Doe");
  EXPECT_NE(server.keys.find('x'), std::string::npos);
  EXPECT_EQ(DropFileProblems(node, before, MinuteOfDay()), "");
  EXPECT_EQ(ErrorLog(), "");
}

// The real door server of this build, started per connection as inetd starts it: the accepted
// socket its standard input and output, the game directory its working directory.
class InetdServer {
 public:
  InetdServer(const fs::path& gameDir, const fs::path& journal) {
    listener_ = ListenOnLoopback(port_);
    if (listener_ < 0) return;
    thread_ = std::thread([this, gameDir, journal] { Serve(gameDir, journal); });
  }
  ~InetdServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (pid_ > 0) {
      int ws = 0;
      if (waitpid(pid_, &ws, WNOHANG) == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &ws, 0);
      }
    }
    if (listener_ >= 0) close(listener_);
  }
  InetdServer(const InetdServer&) = delete;
  InetdServer& operator=(const InetdServer&) = delete;
  std::string target() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  void Serve(const fs::path& gameDir, const fs::path& journal) {
    const int fd = AcceptWithin(listener_, stop_);
    if (fd < 0) return;
    std::string binary = CHERRY_BINARY;
    std::string flag = "--rlogin";
    std::string boards = "BOARDS";
    char* argv[] = {binary.data(), flag.data(), boards.data(), nullptr};
    std::string path = "PATH=/usr/bin:/bin";
    char* envp[] = {path.data(), nullptr};
    const int log = open(journal.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(gameDir.c_str()) != 0) _exit(125);
      dup2(fd, STDIN_FILENO);
      dup2(fd, STDOUT_FILENO);
      dup2(log, STDERR_FILENO);
      execve(argv[0], argv, envp);
      _exit(127);
    }
    close(fd);
    if (log >= 0) close(log);
  }

  int listener_ = -1;
  int port_ = 0;
  pid_t pid_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

bool BuildServesRlogin() {
  const std::string command = std::string(CHERRY_BINARY) + " --help";
  FILE* help = popen(command.c_str(), "r");
  if (help == nullptr) return false;
  std::string text;
  char buf[4096];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, help)) > 0;) text.append(buf, n);
  pclose(help);
  return text.find("--rlogin") != std::string::npos;
}

// The whole way: a board's caller on a pty, the connector as that board's door, the door server
// of this build; the caller plays a game there and the ledger knows him as name@TAG.
TEST_F(RloginConnector, TheCallerPlaysAGameOnTheRealServer) {
  if (!BuildServesRlogin()) GTEST_SKIP() << "this build has no door server (--rlogin)";
  const fs::path game = root / "server";
  fs::create_directories(game / "data");
  WriteBytes(game / "SETUP.DAT", "data/\r\n\r\n\r\n\r\n\r\n");
  WriteBytes(game / "BOARDS",
             std::string("board ") + kTag + " " + kSecret + " 60 CP437 Cherry Hill BBS\n");
  chmod((game / "BOARDS").c_str(), 0600);
  InetdServer server(game, root / "journal.txt");
  const int before = MinuteOfDay();
  BbsNode door(PtyOptions(server.target()));
  std::string why;
  ASSERT_TRUE(ReachMenu(door, why))
      << why << "\n"
      << door.CallerDump() << door.ErrorOutput() << ReadBytes(root / "journal.txt");
  VisitResult result;
  ASSERT_TRUE(PlayAndQuit(door, 1, 100, result, why)) << why << "\n" << door.CallerDump();
  EXPECT_TRUE(door.CallerShows("Please wait while Cherry Hill BBS reloads.")) << door.CallerDump();
  const std::optional<int> status = door.WaitExit(kWaitMs);
  ASSERT_TRUE(status.has_value()) << door.CallerDump();
  EXPECT_EQ(ExitCode(*status), 0) << door.ErrorOutput();
  EXPECT_NE(ReadBytes(game / "data" / "PLAYERS.DAT").find("John Doe@CHERRY"), std::string::npos);
  EXPECT_EQ(DropFileProblems(node, before, MinuteOfDay()), "");
  EXPECT_EQ(ErrorLog(), "");
}

// The real server refusing a board whose secret it does not know: the caller gets the one
// plain line, the sysop reads the server's words.
TEST_F(RloginConnector, TheRealServerRefusingAWrongSecretLeavesOnePlainLine) {
  if (!BuildServesRlogin()) GTEST_SKIP() << "this build has no door server (--rlogin)";
  const fs::path game = root / "server";
  fs::create_directories(game / "data");
  WriteBytes(game / "SETUP.DAT", "data/\r\n\r\n\r\n\r\n\r\n");
  WriteBytes(game / "BOARDS", std::string("board ") + kTag + " another-secret 60 CP437 Hill\n");
  chmod((game / "BOARDS").c_str(), 0600);
  InetdServer server(game, root / "journal.txt");
  const int before = MinuteOfDay();
  BbsNode door(PtyOptions(server.target()));
  ASSERT_TRUE(door.WaitForText(kNotAvailable, kWaitMs)) << door.CallerDump() << door.ErrorOutput();
  const std::optional<int> status = door.WaitExit(kWaitMs);
  ASSERT_TRUE(status.has_value()) << door.CallerDump();
  EXPECT_EQ(ExitCode(*status), 0);
  EXPECT_NE(door.ErrorOutput().find("refused the caller: \"Access denied.\""), std::string::npos)
      << door.ErrorOutput();
  EXPECT_NE(ErrorLog().find("#  70 "), std::string::npos) << ErrorLog();
  EXPECT_EQ(DropFileProblems(node, before, MinuteOfDay()), "");
  EXPECT_FALSE(fs::exists(game / "data" / "PLAYERS.DAT") &&
               ReadBytes(game / "data" / "PLAYERS.DAT").find("John Doe") != std::string::npos);
}

}  // namespace
}  // namespace ct::test
