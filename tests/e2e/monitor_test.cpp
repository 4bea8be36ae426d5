// The sysop monitor against the built program: a caller's visit on a pty, watched and steered
// from a second terminal, and nobody else let in.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>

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

}  // namespace
}  // namespace ct::test
