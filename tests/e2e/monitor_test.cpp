// SPDX-License-Identifier: MIT
// The sysop monitor against the built program: a caller's visit on a pty, watched and steered
// from a second terminal, and nobody else let in.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <vector>

#include "monitor/monitor_link.h"
#include "monitor/monitor_server.h"
#include "platform/local_console.h"
#include "support/planted_link.h"
#include "support/pty_process.h"

namespace ct::test {
namespace {

namespace fs = std::filesystem;

constexpr int kWaitMs = 15000;
constexpr int kMinutesLeftInDropFile = 60;
constexpr uid_t kNobody = 65534;

const std::string kUp = "\x1b[A";
const std::string kF5 = "\x1b[15~";
const std::string kF10 = "\x1b[21~";
const std::string kDetach = "\x1d";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// A caller's run in FOSSIL mode: game directory, door configuration file, DOOR.SYS of node 3
// for John Doe with 60 minutes left, and a runtime directory of the test's own.
class MonitorRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    dir = fs::temp_directory_path() / ("cherry-mon-" + std::to_string(rd()) + std::to_string(rd()));
    const fs::path demo = CHERRY_DEMO_DIR;
    if (fs::exists(demo / "SETUP.DAT")) {
      fs::copy(demo, dir, fs::copy_options::recursive);
    } else {
      fs::create_directories(dir / "data");
      std::ofstream(dir / "SETUP.DAT", std::ios::binary) << "data/\r\n\r\n\r\n\r\n\r\n";
    }
    fs::copy_file(fs::path(CHERRY_FIXTURES) / "drop/doorsys/DOOR.SYS", dir / "DOOR.SYS");
    std::ofstream(dir / "door.cfg", std::ios::binary)
        << (dir / "DOOR.SYS").string() << "\r\nTest BBS\r\nJane\r\nSysop\r\n";
    runtime = dir / "run";
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  }
  void TearDown() override {
    door.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  std::map<std::string, std::string> Env() const { return {{"XDG_RUNTIME_DIR", runtime.string()}}; }

  // The caller's line: the door on a pty as a BBS starts it, the terminal probe answered.
  void StartCaller() {
    PtyOptions o;
    o.workDir = dir;
    o.args = {"door.cfg", "/FD"};
    o.env = Env();
    o.callerLine = true;
    door = std::make_unique<PtyProcess>(CHERRY_BINARY, o);
    ASSERT_TRUE(door->WaitFor(
        [&](const ScreenModel&) { return door->output().find("\x1b[6n") != std::string::npos; },
        kWaitMs))
        << "no terminal probe:\n"
        << door->ScreenDump() << door->ErrorOutput();
    door->Write("\x1b[1;1R");
    ASSERT_TRUE(door->WaitForPrompt("Press (ENTER) to Continue", kWaitMs)) << door->ScreenDump();
  }

  // rows 26: the monitor's own line under the node's screen (the test's screen model keeps
  // 25 rows, so that line then lands on row 25).
  std::unique_ptr<PtyProcess> Monitor(const std::vector<std::string>& args, int rows = 25) {
    PtyOptions o;
    o.workDir = dir;
    o.args = {"--monitor"};
    o.args.insert(o.args.end(), args.begin(), args.end());
    o.env = Env();
    o.rows = rows;
    return std::make_unique<PtyProcess>(CHERRY_BINARY, o);
  }

  // Minutes left as the status bar's second row shows them (columns 70-73).
  static std::optional<int> MinutesLeft(const ScreenModel& s) {
    const std::string field = s.Text(25, 70, 4);
    const std::size_t digit = field.find_first_not_of(' ');
    if (digit == std::string::npos) return std::nullopt;
    return std::atoi(field.c_str() + digit);
  }

  // The caller leaves by the menu; the door ends and writes DOOR.SYS back.
  void CallerQuits() {
    door->Write("\r");
    ASSERT_TRUE(door->WaitForPrompt("M a i n  M e n u", kWaitMs)) << door->ScreenDump();
    door->Write("Q");
    ASSERT_TRUE(door->WaitForText("Thank you for playing!", kWaitMs)) << door->ScreenDump();
    ASSERT_TRUE(door->WaitForQuiet(300, kWaitMs));
    door->Write("\r");
    const std::optional<int> status = door->WaitExit(kWaitMs);
    ASSERT_TRUE(status.has_value()) << "the visit did not end:\n" << door->ScreenDump();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  }

  fs::path dir;
  fs::path runtime;
  std::unique_ptr<PtyProcess> door;
};

TEST_F(MonitorRun, SysopWatchesGivesTimeChatsAndDetachesWhileTheVisitGoesOn) {
  ASSERT_NO_FATAL_FAILURE(StartCaller());
  // The node offers its screen only to its own user.
  struct stat st {};
  ASSERT_EQ(lstat((runtime / "cherrytumbler/node3.sock").c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(lstat((runtime / "cherrytumbler").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  auto list = Monitor({});
  ASSERT_TRUE(list->WaitExit(kWaitMs).has_value());
  EXPECT_NE(list->output().find("   3  " + std::to_string(door->pid())), std::string::npos)
      << list->output();
  EXPECT_NE(list->output().find("John Doe"), std::string::npos) << list->output();

  auto mon = Monitor({"3"});
  // The status bar, which the caller never sees, on the sysop's terminal.
  ASSERT_TRUE(mon->WaitFor(
      [](const ScreenModel& s) {
        return s.RowText(24).find("John Doe") != std::string::npos &&
               s.RowText(25).find("HOME=Help") != std::string::npos;
      },
      kWaitMs))
      << mon->ScreenDump();
  EXPECT_TRUE(mon->ScreenHas("Press (ENTER) to Continue")) << mon->ScreenDump();
  EXPECT_EQ(mon->screen().At(24, 1).fg(), 14);  // the node number, yellow on red
  EXPECT_EQ(mon->screen().At(24, 1).bg(), 4);
  EXPECT_FALSE(door->ScreenHas("HOME=Help"));

  // Up arrow: five minutes more for the caller.
  const std::optional<int> before = MinutesLeft(mon->screen());
  ASSERT_TRUE(before.has_value()) << mon->ScreenDump();
  mon->Write(kUp);
  ASSERT_TRUE(mon->WaitFor(
      [&](const ScreenModel& s) {
        const std::optional<int> now = MinutesLeft(s);
        return now && *now >= *before + 4;  // +5, less a minute that may pass meanwhile
      },
      kWaitMs))
      << mon->ScreenDump();

  // Chat: F10, a line the caller sees, Esc; the caller presses ENTER to go on.
  mon->Write(kF10);
  ASSERT_TRUE(door->WaitForText("Sysop CHAT active at", kWaitMs)) << door->ScreenDump();
  ASSERT_TRUE(mon->WaitForText("Sysop CHAT active at", kWaitMs)) << mon->ScreenDump();
  mon->Write("hello from the sysop\r");
  ASSERT_TRUE(door->WaitForText("hello from the sysop", kWaitMs)) << door->ScreenDump();
  mon->Write("\x1b");
  ASSERT_TRUE(door->WaitForText("Sysop CHAT ended at", kWaitMs)) << door->ScreenDump();
  ASSERT_TRUE(door->WaitForQuiet(300, kWaitMs));
  door->Write("\r");
  ASSERT_TRUE(door->WaitForPrompt("Press (ENTER) to Continue", kWaitMs)) << door->ScreenDump();

  // Detaching leaves the node running.
  mon->Write(kDetach);
  const std::optional<int> monStatus = mon->WaitExit(kWaitMs);
  ASSERT_TRUE(monStatus.has_value()) << mon->ScreenDump();
  EXPECT_TRUE(WIFEXITED(*monStatus) && WEXITSTATUS(*monStatus) == 0);
  EXPECT_TRUE(mon->ScreenHas("Detached from node 3")) << mon->ScreenDump();
  EXPECT_TRUE(SameTermios(mon->Termios(), mon->StartTermios()));

  ASSERT_NO_FATAL_FAILURE(CallerQuits());
  std::ifstream in(dir / "DOOR.SYS", std::ios::binary);
  const std::vector<std::string> lines = Lines(std::string(std::istreambuf_iterator<char>(in), {}));
  ASSERT_GE(lines.size(), 19u);
  const int left = std::atoi(lines[18].c_str());
  // 60 minutes, 5 given; a minute boundary may take one or give one back with the chat.
  EXPECT_GE(left, kMinutesLeftInDropFile + 4) << lines[18];
  EXPECT_LE(left, kMinutesLeftInDropFile + 6) << lines[18];
  // The node took its socket with it.
  EXPECT_FALSE(fs::exists(runtime / "cherrytumbler/node3.sock"));
}

TEST_F(MonitorRun, OneMonitorHoldsTheKeyboardTheNextTakesItOver) {
  ASSERT_NO_FATAL_FAILURE(StartCaller());
  // Row 24 tells the two forms of the status bar apart: the caller's name, or the key help.
  const auto rowHas = [](const std::string& text) {
    return [text](const ScreenModel& s) { return s.RowText(24).find(text) != std::string::npos; };
  };
  const auto hasOutput = [](PtyProcess& p, const std::string& text) {
    return p.WaitFor([&](const ScreenModel&) { return p.output().find(text) != std::string::npos; },
                     kWaitMs);
  };
  auto first = Monitor({"3"}, 26);
  ASSERT_TRUE(first->WaitFor(rowHas("John Doe"), kWaitMs)) << first->ScreenDump();
  ASSERT_TRUE(hasOutput(*first, "your keys go to the node")) << first->ScreenDump();
  auto second = Monitor({"3"}, 26);
  ASSERT_TRUE(hasOutput(*second, "watching: another monitor types")) << second->ScreenDump();

  // The watcher's keys do nothing; the holder's Home shows the key help on both.
  second->Write("\x1b[H");
  ASSERT_TRUE(second->WaitForQuiet(500, kWaitMs));
  EXPECT_TRUE(second->WaitFor(rowHas("John Doe"), 0)) << second->ScreenDump();
  first->Write("\x1b[H");
  ASSERT_TRUE(second->WaitFor(rowHas("Add Time"), kWaitMs)) << second->ScreenDump();

  first->Write(kDetach);
  ASSERT_TRUE(first->WaitExit(kWaitMs).has_value());
  // The keys the second monitor sends from now on are the node's.
  second->Write("\x1b[H");
  ASSERT_TRUE(second->WaitFor(rowHas("John Doe"), kWaitMs)) << second->ScreenDump();
  EXPECT_TRUE(hasOutput(*second, "your keys go to the node"));
  second->Write(kDetach);
  ASSERT_TRUE(second->WaitExit(kWaitMs).has_value());
  ASSERT_NO_FATAL_FAILURE(CallerQuits());
}

TEST_F(MonitorRun, ShellKeyRunsTheShellOnTheMonitorsTerminal) {
  ASSERT_NO_FATAL_FAILURE(StartCaller());
  auto mon = Monitor({"3"});
  ASSERT_TRUE(mon->WaitForText("HOME=Help", kWaitMs)) << mon->ScreenDump();
  mon->Write(kF5);
  ASSERT_TRUE(door->WaitForText("Sysop has exited to DOS ...", kWaitMs)) << door->ScreenDump();
  ASSERT_TRUE(mon->WaitForQuiet(500, kWaitMs));
  mon->Write("echo shell-$((6*7))\r");
  ASSERT_TRUE(mon->WaitForText("shell-42", kWaitMs)) << mon->ScreenDump();
  EXPECT_FALSE(door->ScreenHas("shell-42"));
  mon->Write("exit\r");
  ASSERT_TRUE(door->WaitForText("I'm back. Thanks for waiting!", kWaitMs)) << door->ScreenDump();
  ASSERT_TRUE(mon->WaitForText("I'm back. Thanks for waiting!", kWaitMs)) << mon->ScreenDump();
  mon->Write(kDetach);
  ASSERT_TRUE(mon->WaitExit(kWaitMs).has_value());
  ASSERT_TRUE(door->WaitForQuiet(300, kWaitMs));
  door->Write("\r");  // the door's own press-ENTER after the shell
  ASSERT_TRUE(door->WaitForPrompt("Press (ENTER) to Continue", kWaitMs)) << door->ScreenDump();
  ASSERT_NO_FATAL_FAILURE(CallerQuits());
}

// Runs fn in a child process as the user nobody; its exit status.
int AsNobody(const std::function<int()>& fn) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(100);
    _exit(fn());
  }
  int ws = 0;
  waitpid(pid, &ws, 0);
  return WIFEXITED(ws) ? WEXITSTATUS(ws) : 200;
}

TEST_F(MonitorRun, AnotherUserCannotAttachAndTheNodeGoesOn) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  ASSERT_NO_FATAL_FAILURE(StartCaller());
  const std::string path = (runtime / "cherrytumbler/node3.sock").string();
  // The test's own temporary directory must not be what keeps nobody out.
  fs::permissions(runtime, fs::perms::all, fs::perm_options::replace);
  const int result = AsNobody([&] {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return 1;
    return errno == EACCES ? 0 : 2;
  });
  EXPECT_EQ(result, 0) << "1: nobody got in; 2: another error";
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  auto mon = Monitor({"3"});
  ASSERT_TRUE(mon->WaitForText("HOME=Help", kWaitMs)) << mon->ScreenDump();
  mon->Write(kDetach);
  ASSERT_TRUE(mon->WaitExit(kWaitMs).has_value());
  ASSERT_NO_FATAL_FAILURE(CallerQuits());
}

TEST_F(MonitorRun, ARuntimeDirectoryOthersMayEnterIsRefusedAndTheVisitRunsUnwatched) {
  fs::create_directory(runtime / "cherrytumbler");
  fs::permissions(runtime / "cherrytumbler",
                  fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec,
                  fs::perm_options::replace);
  ASSERT_NO_FATAL_FAILURE(StartCaller());
  EXPECT_FALSE(fs::exists(runtime / "cherrytumbler/node3.sock"));
  auto mon = Monitor({"3"});
  const std::optional<int> status = mon->WaitExit(kWaitMs);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1);
  EXPECT_NE(mon->output().find("cherrytumbler: " + (runtime / "cherrytumbler").string() +
                               " has mode 0711; it must be 0700: refused"),
            std::string::npos)
      << mon->output();
  ASSERT_NO_FATAL_FAILURE(CallerQuits());
}

// A node of the test's own making, listening at path as uid (the test's own user when
// unset): it greets every monitor as node 3 of "Fake Caller", answers an attach with
// onAttach (frames), answers keys holding F5 with a shell request when shellOnF5, and
// reports each frame it receives ("A utf8=1", "K", "B -1", one a line) on a pipe.
class FakeNode {
 public:
  struct Script {
    std::optional<uid_t> uid;
    std::string onAttach;
    bool shellOnF5 = false;
    bool deafAfterAttach = false;  // reads nothing more once it has answered the attach
  };

  FakeNode(const std::string& path, const Script& script) : path_(path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << path;
    int report[2];
    EXPECT_EQ(pipe2(report, O_CLOEXEC), 0);
    pid_ = fork();
    if (pid_ == 0) {
      close(report[0]);
      // Whoever calls listen is the user a connecting monitor is told of.
      if (script.uid && (setgid(*script.uid) != 0 || setuid(*script.uid) != 0)) _exit(100);
      if (listen(fd, 4) != 0) _exit(101);
      // A monitor that connected before the listen would be refused and take the node for
      // gone: the test goes on once the node listens.
      if (write(report[1], "listening\n", 10) < 0) _exit(102);
      Serve(fd, report[1], script);
    }
    close(fd);
    close(report[1]);
    report_ = report[0];
    EXPECT_TRUE(WaitReceived("listening", 10000)) << "the fake node did not start";
  }
  ~FakeNode() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    close(report_);
    unlink(path_.c_str());
  }

  // Waits up to timeoutMs for a line among those the node has reported.
  bool WaitReceived(const std::string& line, int timeoutMs) {
    for (int waited = 0;; waited += 50) {
      if (("\n" + received).find("\n" + line + "\n") != std::string::npos) return true;
      if (waited >= timeoutMs) return false;
      pollfd p{report_, POLLIN, 0};
      if (poll(&p, 1, 50) > 0) {
        char buf[512];
        const ssize_t n = read(report_, buf, sizeof buf);
        if (n > 0) received.append(buf, static_cast<std::size_t>(n));
      }
    }
  }
  std::string received;

 private:
  [[noreturn]] static void Serve(int listenFd, int report, const Script& script) {
    const auto say = [&](const std::string& line) {
      if (write(report, (line + "\n").data(), line.size() + 1) < 0) _exit(102);
    };
    const auto sendAll = [](int fd, const std::string& bytes) {
      return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
             static_cast<ssize_t>(bytes.size());
    };
    for (;;) {
      const int fd = accept(listenFd, nullptr, nullptr);
      if (fd < 0) _exit(103);
      say("connected");
      std::string in;
      bool open = sendAll(
          fd, std::string(kMonitorGreeting) +
                  MonitorFrame(MonitorMsg::Info, EncodeNodeInfo({3, getpid(), "Fake Caller"})));
      while (open) {
        char buf[4096];
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        in.append(buf, static_cast<std::size_t>(n));
        MonitorMsg kind{};
        std::string payload;
        while (open && TakeMonitorFrame(in, kind, payload) == FrameTake::Frame) {
          switch (kind) {
            case MonitorMsg::Attach:
              say("A " + payload);
              open = sendAll(fd, script.onAttach);
              while (open && script.deafAfterAttach) pause();
              break;
            case MonitorMsg::Keys:
              say("K");
              if (script.shellOnF5 && payload.find("\x1b[15~") != std::string::npos) {
                open = sendAll(fd, MonitorFrame(MonitorMsg::Shell, ""));
              }
              break;
            case MonitorMsg::Back:
              say("B " + payload);
              break;
            default:
              say(std::string(1, static_cast<char>(kind)));
              break;
          }
        }
      }
      close(fd);
    }
  }

  std::string path_;
  pid_t pid_ = -1;
  int report_ = -1;
};

// The monitor against nodes of the test's own making in a directory of the test's own.
class MonitorTrust : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    runtime =
        fs::temp_directory_path() / ("cherry-trust-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    nodes = runtime / "cherrytumbler";  // the default directory, $XDG_RUNTIME_DIR/cherrytumbler
    fs::create_directory(nodes);
    fs::permissions(nodes, fs::perms::owner_all, fs::perm_options::replace);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(runtime, ec);
  }
  std::string Socket() const { return (nodes / "node3.sock").string(); }

  std::unique_ptr<PtyProcess> Monitor(const std::vector<std::string>& args, bool named = false,
                                      const std::map<std::string, std::string>& env = {}) {
    PtyOptions o;
    o.workDir = runtime;
    o.args = {"--monitor"};
    o.args.insert(o.args.end(), args.begin(), args.end());
    o.env = env;
    o.env["XDG_RUNTIME_DIR"] = runtime.string();
    if (named) o.env["CHERRY_MONITOR_DIR"] = nodes.string();
    return std::make_unique<PtyProcess>(CHERRY_BINARY, o);
  }

  // Attached to the fake node: its screen shows "Hello" on row 5.
  std::unique_ptr<PtyProcess> Attached(FakeNode& node,
                                       const std::map<std::string, std::string>& env = {}) {
    auto mon = Monitor({"3"}, false, env);
    EXPECT_TRUE(node.WaitReceived("A utf8=1", kWaitMs)) << node.received << mon->ScreenDump();
    EXPECT_TRUE(mon->WaitForText("Hello", kWaitMs)) << mon->ScreenDump();
    return mon;
  }

  fs::path runtime;
  fs::path nodes;
};

const std::string kHello = MonitorFrame(MonitorMsg::Screen, "\x1b[0m\x1b[2J\x1b[5;10HHello");

TEST_F(MonitorTrust, OnlyNodesOfTheDirectorysOwnerAreListedOrWatched) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const struct Case {
    uid_t dirOwner;
    uid_t nodeUid;
    bool named;  // the directory named in CHERRY_MONITOR_DIR
    const char* refusal;
  } cases[] = {
      // A node of another user in root's own directory: not trusted.
      {0, kNobody, false, "is served by uid 65534, not by uid 0 who owns the directory"},
      // The default directory made by another user first: refused, whoever serves in it.
      {kNobody, kNobody, false, "belongs to uid 65534, not 0: refused"},
      {kNobody, 0, false, "belongs to uid 65534, not 0: refused"},
      // Named: another user's directory, and only that user's nodes in it.
      {kNobody, kNobody, true, nullptr},
      {kNobody, 0, true, "is served by uid 0, not by uid 65534 who owns the directory"},
      {0, 0, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("directory of uid " + std::to_string(c.dirOwner) + ", node of uid " +
                 std::to_string(c.nodeUid) + (c.named ? ", named" : ""));
    ASSERT_EQ(chown(nodes.c_str(), c.dirOwner, c.dirOwner), 0);
    FakeNode node(Socket(), {c.nodeUid, kHello, false});

    auto list = Monitor({}, c.named);
    const std::optional<int> listed = list->WaitExit(kWaitMs);
    ASSERT_TRUE(listed.has_value());
    auto attach = Monitor({"3"}, c.named);
    if (c.refusal == nullptr) {
      EXPECT_TRUE(WIFEXITED(*listed) && WEXITSTATUS(*listed) == 0) << list->output();
      EXPECT_NE(list->output().find("Fake Caller"), std::string::npos) << list->output();
      EXPECT_TRUE(node.WaitReceived("A utf8=1", kWaitMs)) << attach->ScreenDump();
      EXPECT_TRUE(attach->WaitForText("Hello", kWaitMs)) << attach->ScreenDump();
      attach->Write(kDetach);
      ASSERT_TRUE(attach->WaitExit(kWaitMs).has_value());
      continue;
    }
    EXPECT_TRUE(WIFEXITED(*listed) && WEXITSTATUS(*listed) == 1) << list->output();
    EXPECT_EQ(list->output().find("Fake Caller"), std::string::npos) << list->output();
    EXPECT_NE(list->output().find(c.refusal), std::string::npos) << list->output();
    const std::optional<int> attached = attach->WaitExit(kWaitMs);
    ASSERT_TRUE(attached.has_value());
    EXPECT_TRUE(WIFEXITED(*attached) && WEXITSTATUS(*attached) == 1) << attach->output();
    EXPECT_NE(attach->output().find(c.refusal), std::string::npos) << attach->output();
    EXPECT_FALSE(node.WaitReceived("A utf8=1", 0)) << "attached to an untrusted node";
  }
}

TEST_F(MonitorTrust, ANodesEscapeSequencesNeverReachTheMonitorsTerminal) {
  const std::string hostile =
      "\x1b]0;pwned-title\x07"
      "\x1b]52;c;cHduZWQ=\x1b\\"
      "\x1bP+q544e\x1b\\"
      "\x1b[6n\x1b[c\x1b[?1049h\x1b[?1000h"
      "\x9b"
      "6n\xc2\x9b"
      "5n";
  FakeNode node(Socket(), {std::nullopt,
                           kHello + MonitorFrame(MonitorMsg::Screen, hostile + " World"), false});
  auto mon = Attached(node);
  ASSERT_TRUE(mon->WaitForText("World", kWaitMs)) << mon->ScreenDump();
  ASSERT_TRUE(mon->WaitForQuiet(300, kWaitMs));
  EXPECT_EQ(mon->screen().Text(5, 10, 5), "Hello");
  const std::string& out = mon->output();
  for (const std::string_view foreign :
       {"\x1b]", "\x1bP", "\x1b[6n", "\x1b[c", "\x1b[?1049h", "\x1b[?1000h", "\x9b", "\x9d"}) {
    EXPECT_EQ(out.find(foreign), std::string::npos)
        << "the node's " << testing::PrintToString(foreign) << " reached the terminal";
  }
  mon->Write(kDetach);
  ASSERT_TRUE(mon->WaitExit(kWaitMs).has_value());
}

// The node stops reading: the sysop types on, far past what its socket holds, and Ctrl-] still
// detaches at once.
TEST_F(MonitorTrust, AMonitorWhoseNodeNeverReadsStillDetaches) {
  FakeNode node(Socket(), {std::nullopt, kHello, false, true});
  auto mon = Attached(node);
  // A megabyte of keys, each piece taken at once by a monitor that keeps reading its keyboard.
  bool tookEveryKey = true;
  for (int i = 0; tookEveryKey && i < 1024; ++i) {
    tookEveryKey = mon->WriteWithin(std::string(1024, 'x'), kWaitMs);
  }
  ASSERT_TRUE(tookEveryKey) << "the monitor stopped reading its keyboard";
  mon->Write(kDetach);
  const std::optional<int> status = mon->WaitExit(kWaitMs);
  ASSERT_TRUE(status.has_value()) << mon->ScreenDump();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  EXPECT_NE(mon->output().find("Detached from node 3"), std::string::npos) << mon->ScreenDump();
}

TEST_F(MonitorTrust, TheShellRunsOnlyForTheSysopsOwnF5) {
  const fs::path shell = runtime / "shell.sh";
  const fs::path ran = runtime / "shell-ran";
  std::ofstream(shell) << "#!/bin/sh\necho ran > '" << ran.string() << "'\n";
  fs::permissions(shell, fs::perms::owner_all, fs::perm_options::replace);
  const std::map<std::string, std::string> env{{"SHELL", shell.string()}};

  {
    // Asked for by the node alone, right after the attach: nothing runs, the node is told so.
    FakeNode node(Socket(), {std::nullopt, kHello + MonitorFrame(MonitorMsg::Shell, ""), true});
    auto mon = Attached(node, env);
    EXPECT_TRUE(node.WaitReceived("B -1", kWaitMs)) << node.received;
    EXPECT_FALSE(fs::exists(ran));
    // The sysop's F5: the shell runs, once.
    mon->Write(kF5);
    EXPECT_TRUE(node.WaitReceived("B 0", kWaitMs)) << node.received << mon->ScreenDump();
    EXPECT_TRUE(fs::exists(ran));
    mon->Write(kDetach);
    ASSERT_TRUE(mon->WaitExit(kWaitMs).has_value());
  }
}

// A node's user who holds the directory's lock for ever must not hang root's monitor: with a
// dead node's socket to clean, the listing still ends (the socket is left, taken for live),
// and a watching monitor still ends on SIGTERM.
TEST_F(MonitorTrust, ALockAnotherUserHoldsNeverHangsTheMonitor) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  ASSERT_EQ(chown(nodes.c_str(), kNobody, kNobody), 0);
  {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, Socket().c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    close(fd);  // nobody listens: the socket of a node that died
  }
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const std::string lockPath = (nodes / ".lock").string();
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    close(ready[0]);
    // The node user's own lock file, opened before the test's private runtime directory
    // would shut that user out.
    const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT, 0600);
    if (fd < 0 || fchown(fd, kNobody, kNobody) != 0) _exit(101);
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(100);
    if (flock(fd, LOCK_EX) != 0) _exit(101);
    const char byte = 1;
    if (write(ready[1], &byte, 1) != 1) _exit(102);
    for (;;) pause();
  }
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);

  auto list = Monitor({}, true);
  const std::optional<int> listed = list->WaitExit(kWaitMs);
  EXPECT_TRUE(listed.has_value()) << "the listing hung on the held lock: " << list->output();
  EXPECT_TRUE(fs::exists(Socket())) << "removed under a lock it did not hold";

  auto watch = Monitor({"3"}, true);
  kill(watch->pid(), SIGTERM);
  EXPECT_TRUE(watch->WaitExit(kWaitMs).has_value()) << watch->output();

  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
}

// A Unix-domain socket bound at address; listening when live, else closed at once (the socket
// a node that died leaves). The listening descriptor, 0 for a dead one, -1 when it failed.
int BindAt(const std::string& address, bool live) {
  // Non-blocking: an accept on the live one takes only a connection already made.
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (fd < 0 || address.size() >= sizeof addr.sun_path) return -1;
  std::strcpy(addr.sun_path, address.c_str());
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      (live && listen(fd, SOMAXCONN) != 0)) {
    close(fd);
    return -1;
  }
  if (live) return fd;
  close(fd);
  return 0;
}

// A local user races the walk to the monitor directory: in a world-writable directory, a
// directory on the way is swapped again and again for that user's link to a directory only
// root may enter. Behind the link root keeps a directory fit to be watched, with a dead
// node's socket and a live one of root's: neither may ever be removed, connected to or
// written beside.
class MonitorPathRace : public ::testing::Test {
 protected:
  void SetUp() override {
    nobody = NobodyWhenRoot();
    if (!nobody) GTEST_SKIP() << "needs root and the user nobody";
    std::random_device rd;
    root = fs::temp_directory_path() /
           ("cherry-monrace-" + std::to_string(rd()) + std::to_string(rd()));
    shared = root / "shared";
    const fs::path secret = root / "secret";
    behind = secret / "mon";
    fs::create_directories(shared / "box" / "mon");
    fs::create_directories(behind);
    ASSERT_EQ(chmod(root.c_str(), 0755), 0);
    ASSERT_EQ(chmod(shared.c_str(), 0777), 0);  // anyone's, and not sticky
    ASSERT_EQ(chmod((shared / "box").c_str(), 0755), 0);
    ASSERT_EQ(chmod((shared / "box" / "mon").c_str(), 0700), 0);
    ASSERT_EQ(chmod(secret.c_str(), 0700), 0);
    ASSERT_EQ(chmod(behind.c_str(), 0700), 0);
    ASSERT_EQ(BindAt((behind / "node3.sock").string(), false), 0);
    ASSERT_EQ(lstat((behind / "node3.sock").c_str(), &dead), 0);
    live = BindAt((behind / "node5.sock").string(), true);
    ASSERT_GT(live, 0);
    ASSERT_TRUE(PlantLink(secret, shared / "swap", nobody));
    mon = (shared / "box" / "mon").string();
    // The monitor directory wherever the racer moves it, held before the race.
    own = open(mon.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(own, 0);
  }
  void TearDown() override {
    if (live > 0) close(live);
    if (own >= 0) close(own);
    std::error_code ec;
    if (!root.empty()) fs::remove_all(root, ec);
  }

  // A dead node's socket in the real monitor directory, made through the held descriptor.
  bool PlantDeadSocket() const {
    struct stat st {};
    if (fstatat(own, "node3.sock", &st, AT_SYMLINK_NOFOLLOW) == 0) return true;
    return BindAt("/proc/self/fd/" + std::to_string(own) + "/node3.sock", false) == 0;
  }
  bool DeadSocketGone() const {
    struct stat st {};
    return fstatat(own, "node3.sock", &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
  }

  // What was done behind the link: a name more or less, the dead socket replaced, a
  // connection to root's live socket.
  std::string BehindProblems() const {
    std::string out;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(behind)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    if (names != std::vector<std::string>{"node3.sock", "node5.sock"}) {
      for (const std::string& n : names) out += n + " ";
      out += "behind the link; ";
    }
    struct stat st {};
    if (lstat((behind / "node3.sock").c_str(), &st) != 0 || st.st_ino != dead.st_ino) {
      out += "the dead socket behind the link was removed; ";
    }
    const int fd = accept4(live, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) {
      close(fd);
      out += "root's live socket behind the link was connected to; ";
    }
    return out;
  }

  static constexpr int kRounds = 300;
  static constexpr int kCommandRounds = 100;
  std::optional<OtherUser> nobody;
  fs::path root, shared, behind;
  std::string mon;
  struct stat dead {};
  int live = -1;
  int own = -1;
};

// A node offering its screen: in its own directory, a dead node's socket replaced there, or
// refused with the link named.
TEST_F(MonitorPathRace, ANodeOffersItsScreenOnlyInTheDirectoryItWalkedTo) {
  int offered = 0;
  {
    const NameSwapper racer(*nobody, shared, {{"box", "swap"}});
    ASSERT_TRUE(racer.started());
    for (int round = 0; round < kRounds && !HasFailure(); ++round) {
      ASSERT_TRUE(PlantDeadSocket());
      LocalConsole console;
      MonitorServer server(console);
      std::string error;
      if (server.Start(mon, 3, "Racing Caller", error)) {
        ++offered;
        server.Stop();
      } else {
        EXPECT_NE(error.find("will not follow the link"), std::string::npos) << error;
      }
    }
  }
  EXPECT_GT(offered, 0);
  EXPECT_EQ(BehindProblems(), "");
}

// Root's monitor listing and attaching in the racing user's path: a dead node's socket goes
// from the directory it walked to, or the walk is refused; nothing behind the link is removed
// or connected to.
TEST_F(MonitorPathRace, TheMonitorRemovesAndConnectsOnlyInTheDirectoryItWalkedTo) {
  int removed = 0;
  {
    const NameSwapper racer(*nobody, shared, {{"box", "swap"}});
    ASSERT_TRUE(racer.started());
    for (int round = 0; round < kCommandRounds && !HasFailure(); ++round) {
      ASSERT_TRUE(PlantDeadSocket());
      PtyOptions o;
      o.workDir = root;
      o.args = {"--monitor"};
      if (round % 2 == 1) o.args.emplace_back("3");
      o.env = {{"CHERRY_MONITOR_DIR", mon}};
      PtyProcess monitor(CHERRY_BINARY, o);
      const std::optional<int> status = monitor.WaitExit(kWaitMs);
      ASSERT_TRUE(status.has_value()) << monitor.output();
      const std::string& out = monitor.output();
      EXPECT_TRUE(out.find("offering its screen") != std::string::npos ||
                  out.find("will not follow the link") != std::string::npos)
          << out;
      if (DeadSocketGone()) ++removed;
    }
  }
  EXPECT_GT(removed, 0);
  EXPECT_EQ(BehindProblems(), "");
}

}  // namespace
}  // namespace ct::test
