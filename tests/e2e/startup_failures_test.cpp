// SPDX-License-Identifier: MIT
// Start-up failures of the built program, started as a BBS starts it: each ends with status 1,
// says on standard error in one line what failed and on which file, adds its line to
// JAMBWERK.ERR, and shows on the sysop's terminal when there is one, never on the caller's.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "e2e/bbs_run.h"
#include "support/pty_process.h"

namespace ct::test {
namespace {

// A line an earlier run left in the log: the new one goes after it.
constexpr const char* kOlderLogLine =
    "Jambwerk: ERROR #  61  in Line 0  ON 01-02-1996 AT 10:00:00\r\n";

// How the door is started, and so where its sysop's terminal and its standard error are.
enum class Start {
  // "/FD": the caller's pty is standard input and output, standard error a log file, the
  // sysop watches on CHERRY_LOCAL_TTY.
  StandardStreamsWithLocalTty,
  // The drop file's port for the caller; the sysop's terminal is the door's own terminal and
  // standard streams, standard error included.
  OwnTerminal,
  // "/FD" with standard error on the caller's pty as well (BBS software that runs doors
  // under forkpty): not a word of it for the caller.
  StandardStreamsOnlyPty,
};

struct Failure {
  const char* name;
  DropKind kind;
  std::function<void(const NodeDir&)> spoil;
  const char* shown;               // on the sysop's screen
  std::vector<std::string> named;  // in the line on standard error (file names as staged)
  const char* logCode;             // the number of the log line, as printed: " 53 "
  bool afterTheProbe = false;      // the door asks the caller's terminal first
};

std::string ConfigLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

const Failure kFailures[] = {
    {"MissingConfigurationFile",
     DropKind::DoorSys,
     [](const NodeDir& n) { fs::remove(n.config); },
     "File not found",
     {"door.cfg"},
     " 53 "},
    {"ShortConfigurationFile",
     DropKind::DoorSys,
     [](const NodeDir& n) {
       WriteBytes(n.config, ConfigLines({n.drop.path.string(), "Cherry BBS", "Jane"}));
     },
     "Input Past End",
     {"door.cfg", "Input Past End"},
     " 62 "},
    {"MissingDropFile",
     DropKind::DoorSys,
     [](const NodeDir& n) { fs::remove(n.drop.path); },
     "File not found",
     {"DOOR.SYS", "Error reading System File!!"},
     " 53 "},
    {"DirectoryAsDropFile",
     DropKind::DoorSys,
     [](const NodeDir& n) {
       fs::remove(n.drop.path);
       fs::create_directory(n.drop.path);
     },
     "Aborting",
     {"DOOR.SYS"},
     " "},
    // A line no sysop writes: refused before the door holds it, rather than read whole.
    {"OverlongConfigurationLine",
     DropKind::DoorSys,
     [](const NodeDir& n) {
       WriteBytes(n.config,
                  ConfigLines({n.drop.path.string(), std::string(40000, 'B'), "Jane", "Sysop"}));
     },
     "Out of String Space",
     {"door.cfg", "line 2", "longer than 32767 bytes"},
     " 14 "},
    {"OverlongDropFileLine",
     DropKind::DoorSys,
     [](const NodeDir& n) { WriteBytes(n.drop.path, "COM1:\r\n" + std::string(1 << 20, '9')); },
     "Out of String Space",
     {"DOOR.SYS", "line 2", "longer than 32767 bytes"},
     " 14 "},
    {"EmptyPcboardSys",
     DropKind::PcboardSys,
     [](const NodeDir& n) { WriteBytes(n.drop.path, ""); },
     "PCBOARD.SYS gives no connect speed",
     {"PCBOARD.SYS", "no connect speed"},
     " 62 "},
    {"UsersSysWithoutPcboardSys",
     DropKind::UsersSys,
     [](const NodeDir& n) { fs::remove(n.dir / "PCBOARD.SYS"); },
     "Error reading PCBOARD.SYS",
     {"PCBOARD.SYS", "USERS.SYS", "not found"},
     " 53 "},
    // PCBOARD.DAT may be missing (boards other than PCBoard write none), but the USERS file
    // that one names must be there.
    {"MissingUsersFile",
     DropKind::PcboardSys,
     [](const NodeDir& n) { fs::remove(n.dir / "USERS"); },
     "File not found",
     {"USERS"},
     " 53 "},
    {"UnknownDropFileName",
     DropKind::DoorSys,
     [](const NodeDir& n) {
       WriteBytes(n.config,
                  ConfigLines({(n.dir / "EXITINFO.BBS").string(), "Cherry BBS", "Jane", "Sysop"}));
     },
     "Configuration error!",
     {"EXITINFO.BBS", "Configuration error!"},
     " 64 "},
    {"MissingSetupDat",
     DropKind::DoorSys,
     [](const NodeDir& n) { fs::remove(n.dir / "SETUP.DAT"); },
     "File not found",
     {"SETUP.DAT"},
     " 53 ",
     true},
};

struct Case {
  Failure failure;
  Start start;
};

std::string StartName(Start s) {
  switch (s) {
    case Start::StandardStreamsWithLocalTty:
      return "StandardStreamsWithLocalTty";
    case Start::OwnTerminal:
      return "OwnTerminal";
    case Start::StandardStreamsOnlyPty:
      return "StandardStreamsOnlyPty";
  }
  return "";
}

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (const Start s :
       {Start::StandardStreamsWithLocalTty, Start::OwnTerminal, Start::StandardStreamsOnlyPty}) {
    for (const Failure& f : kFailures) cases.push_back({f, s});
  }
  return cases;
}

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.failure.name << "/" << StartName(c.start);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = std::min(text.find('\n', pos), text.size());
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return lines;
}

constexpr int kExitWaitMs = 20000;
constexpr int kProbeWaitMs = 3000;

class StartupFailure : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override { root = FreshTempDir("cherry-startup"); }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  // The log holds the older line, then exactly one new one for this failure.
  void ExpectOneNewLogLine(const NodeDir& n, const char* code) {
    std::vector<std::string> lines;
    ASSERT_TRUE(SplitCrLf(ReadBytes(n.dir / "JAMBWERK.ERR"), lines))
        << ReadBytes(n.dir / "JAMBWERK.ERR");
    ASSERT_EQ(lines.size(), 2u) << ReadBytes(n.dir / "JAMBWERK.ERR");
    EXPECT_EQ(lines[0] + "\r\n", kOlderLogLine);
    EXPECT_EQ(lines[1].rfind(std::string("Jambwerk: ERROR # ") + code, 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find(" ON " + TodayText() + " AT "), std::string::npos) << lines[1];
  }

  fs::path root;
};

TEST_P(StartupFailure, EndsWithStatusOneAndSaysSoWhereTheSysopLooks) {
  const Failure& f = GetParam().failure;
  const Start start = GetParam().start;
  NodeDir n = MakeNodeDir(root / "node1", root / "data", f.kind);
  WriteBytes(n.dir / "JAMBWERK.ERR", kOlderLogLine);
  f.spoil(n);

  if (start == Start::StandardStreamsOnlyPty) {
    PtyOptions o;
    o.workDir = n.dir;
    o.args = {n.config.string(), "/FD"};
    o.env["CHERRY_MONITOR_DIR"] = (n.dir / "monitor").string();
    PtyProcess door(CHERRY_BINARY, o);
    // Each cursor-position request gets its answer, as a caller's terminal gives it.
    const auto probes = [&] {
      int count = 0;
      for (std::size_t at = door.output().find("\x1b[6n"); at != std::string::npos;
           at = door.output().find("\x1b[6n", at + 1)) {
        ++count;
      }
      return count;
    };
    for (int answered = 0;
         f.afterTheProbe &&
         door.WaitFor([&](const ScreenModel&) { return probes() > answered; }, kProbeWaitMs);) {
      for (; answered < probes(); ++answered) door.Write("\x1b[1;1R");
    }
    const std::optional<int> status = door.WaitExit(kExitWaitMs);
    ASSERT_TRUE(status.has_value()) << "still running:\n" << door.ScreenDump();
    EXPECT_EQ(ExitCode(*status), 1) << door.ScreenDump();
    // The caller's screen holds nothing meant for the sysop.
    EXPECT_FALSE(door.ScreenHas(f.shown)) << door.ScreenDump();
    EXPECT_EQ(door.output().find("cherrytumbler"), std::string::npos) << door.ScreenDump();
    for (const std::string& name : f.named) {
      EXPECT_EQ(door.output().find(name), std::string::npos) << name << "\n" << door.ScreenDump();
    }
    ExpectOneNewLogLine(n, f.logCode);
    return;
  }

  NodeOptions options;
  options.node = n;
  options.line = start == Start::OwnTerminal ? LineKind::Uart : LineKind::Fossil;
  options.localTerminal = start == Start::StandardStreamsWithLocalTty;
  BbsNode door(options);
  // What the sysop's screen showed while the door waited, before it gave the terminal back.
  bool seen = false;
  door.WaitFor(
      [&] {
        seen = seen || door.LocalShows(f.shown);
        return door.Exited();
      },
      kExitWaitMs);
  const std::optional<int> status = door.WaitExit(kExitWaitMs);
  ASSERT_TRUE(status.has_value()) << "still running:\n" << door.LocalDump();
  EXPECT_EQ(ExitCode(*status), 1) << door.LocalDump();
  EXPECT_TRUE(seen || door.LocalShows(f.shown)) << door.LocalDump();
  EXPECT_FALSE(door.CallerShows(f.shown)) << door.CallerDump();
  EXPECT_EQ(door.caller().output.find("cherrytumbler"), std::string::npos) << door.CallerDump();

  // One line on standard error naming the problem: a file of its own here, the sysop's own
  // terminal there, where it comes once the door has given the terminal back.
  std::string errors = start == Start::OwnTerminal ? std::string() : door.ErrorOutput();
  if (start == Start::OwnTerminal) {
    const std::string& out = door.local().output;
    const std::size_t at = out.rfind("cherrytumbler: ");
    ASSERT_NE(at, std::string::npos) << door.LocalDump();
    EXPECT_NE(out.rfind(f.shown, at), std::string::npos) << "no screen before the line";
    errors = out.substr(at);
    errors.erase(std::remove(errors.begin(), errors.end(), '\r'), errors.end());
  }
  const std::vector<std::string> lines = Lines(errors);
  ASSERT_EQ(lines.size(), 1u) << errors;
  EXPECT_EQ(lines[0].rfind("cherrytumbler: ", 0), 0u) << lines[0];
  for (const std::string& name : f.named) {
    EXPECT_NE(lines[0].find(name), std::string::npos) << name << " not in: " << lines[0];
  }
  ExpectOneNewLogLine(n, f.logCode);
}

// A board that passes the wrong descriptor as SOCKET= (a closed one, or one that is no
// socket): the visit would read the standard streams, see their end and leave with status 0
// and no word. It is a start-up fault like the others, said on standard error and logged.
TEST_F(StartupFailure, ASocketWordNamingNoSocketSaysThereIsNoLine) {
  for (const char* word : {"SOCKET=57", "SOCKET=0"}) {
    SCOPED_TRACE(word);
    NodeDir n = MakeNodeDir(root / word, root / "data", DropKind::DoorSys);
    WriteBytes(n.dir / "JAMBWERK.ERR", kOlderLogLine);
    PtyOptions o;
    o.workDir = n.dir;
    o.args = {n.config.string(), word};
    o.callerLine = true;
    o.env["CHERRY_MONITOR_DIR"] = (n.dir / "monitor").string();
    PtyProcess door(CHERRY_BINARY, o);
    const std::optional<int> status = door.WaitExit(kExitWaitMs);
    ASSERT_TRUE(status.has_value()) << "still running:\n" << door.ScreenDump();
    EXPECT_EQ(ExitCode(*status), 1) << door.ScreenDump();
    const std::vector<std::string> lines = Lines(door.ErrorOutput());
    ASSERT_FALSE(lines.empty());
    const std::string all = door.ErrorOutput();
    EXPECT_NE(all.find("No line for the remote caller"), std::string::npos) << all;
    EXPECT_NE(all.find(std::string(word) + " names no open socket"), std::string::npos) << all;
    ExpectOneNewLogLine(n, " 68 ");
  }
}

INSTANTIATE_TEST_SUITE_P(EveryWay, StartupFailure, ::testing::ValuesIn(AllCases()),
                         [](const auto& paramInfo) {
                           return std::string(paramInfo.param.failure.name) + "_" +
                                  StartName(paramInfo.param.start);
                         });

}  // namespace
}  // namespace ct::test
