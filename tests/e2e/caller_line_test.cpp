// SPDX-License-Identifier: MIT
// The caller's line is the caller's alone: a drop file that calls the session local, run on
// the line a BBS hands a FOSSIL-mode door, gives the caller no sysop key and no status bar;
// a port the drop file names that cannot be opened ends the start-up plainly.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/bbs_run.h"
#include "support/pty_process.h"

namespace ct::test {
namespace {

// Rewrites line `number` (1-based) of a CR LF drop file, as the BBS would have written it.
void SetDropLine(NodeDir& node, int number, const std::string& text) {
  std::vector<std::string> lines;
  ASSERT_TRUE(SplitCrLf(ReadBytes(node.drop.path), lines));
  ASSERT_LE(number, static_cast<int>(lines.size()));
  lines[static_cast<std::size_t>(number - 1)] = text;
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  WriteBytes(node.drop.path, bytes);
  node.drop.original = bytes;
}

// PCBOARD.SYS keeps its connect speed in five bytes at offset 18.
void SetPcboardSpeed(NodeDir& node, const std::string& speed) {
  std::string bytes = ReadBytes(node.drop.path);
  ASSERT_GE(bytes.size(), 23u);
  bytes.replace(18, 5, (speed + "     ").substr(0, 5));
  WriteBytes(node.drop.path, bytes);
  node.drop.original = bytes;
}

struct LocalClaim {
  const char* name;
  DropKind kind;
  int line;  // 0: PCBOARD.SYS's binary speed field
  const char* text;
  // The reader takes the claim as a local connect speed, which goes back in the door's
  // spelling: the problems of that field are no fault of the caller's keys.
  const char* speedField = nullptr;
};

// Each way a drop file says the session is local.
const LocalClaim kLocalClaims[] = {
    {"CallInfoPortWithoutCom", DropKind::CallInfoBbs, 29, "1", "CALLINFO.BBS line 2:"},
    {"CallInfoLocalLine", DropKind::CallInfoBbs, 28, "LOCAL", "CALLINFO.BBS line 2:"},
    {"CallInfoSpeedCodeFive", DropKind::CallInfoBbs, 2, "5"},
    {"PcboardSysSpeedLocal", DropKind::PcboardSys, 0, "Local"},
    {"DorInfoCom0", DropKind::DorInfoDef, 4, "COM0"},
    {"TriBbsSpeedZero", DropKind::TriBbsSys, 13, "0"},
    {"SfDoorsSpeedZero", DropKind::SfDoorsDat, 5, "0"},
    {"DoorSysCom0", DropKind::DoorSys, 1, "COM0:"},
};

// The sysop's keys as a terminal sends them.
const std::vector<std::pair<const char*, std::string>> kSysopKeySequences = {
    {"F5", "\x1b[15~"},  {"Up", "\x1b[A"},   {"Up", "\x1bOA"},   {"F9", "\x1b[20~"},
    {"F10", "\x1b[21~"}, {"Alt-X", "\x1bx"}, {"Alt-N", "\x1bn"}, {"F8", "\x1b[19~"},
};

// The problems, one a line, but those of the claim's speed field.
std::string WithoutSpeedField(const std::string& problems, const LocalClaim& claim) {
  std::vector<std::string> marks;
  if (claim.kind == DropKind::PcboardSys) {
    for (int b = 18; b <= 22; ++b) marks.push_back("PCBOARD.SYS: byte " + std::to_string(b) + " ");
  } else if (claim.speedField != nullptr) {
    marks.emplace_back(claim.speedField);
  }
  std::istringstream in(problems);
  std::string kept;
  for (std::string line; std::getline(in, line);) {
    bool speed = false;
    for (const std::string& m : marks) speed = speed || line.rfind(m, 0) == 0;
    if (!speed) kept += line + "\n";
  }
  return kept;
}

class CallerLine : public ::testing::TestWithParam<LocalClaim> {
 protected:
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  const fs::path root = FreshTempDir("cherry-callerline");
};

// The status bar always carries this at row 25; the caller must never receive it.
constexpr const char* kStatusBarMark = "HOME=Help";

TEST_P(CallerLine, ALocalClaimOnTheCallersStreamsGivesNoSysopKeyAndNoStatusBar) {
  const LocalClaim& claim = GetParam();
  const fs::path marker = root / "shell-ran";
  const fs::path shell = root / "shell.sh";
  WriteBytes(shell, "#!/bin/sh\ntouch '" + marker.string() + "'\n");
  chmod(shell.c_str(), 0755);

  NodeOptions options;
  options.node = MakeNodeDir(root / "node1", root / "data", claim.kind);
  if (claim.line == 0) {
    SetPcboardSpeed(options.node, claim.text);
  } else {
    SetDropLine(options.node, claim.line, claim.text);
  }
  options.env["SHELL"] = shell.string();
  const int before = MinuteOfDay();
  {
    BbsNode node(options);
    std::string why;
    ASSERT_TRUE(ReachMenu(node, why)) << why << "\n" << node.ErrorOutput();
    for (const auto& [name, bytes] : kSysopKeySequences) {
      node.Send(bytes);
      ASSERT_TRUE(node.WaitForQuiet(300, kStepMs)) << name;
      ASSERT_FALSE(node.Exited()) << name << " ended the visit:\n" << node.CallerDump();
      EXPECT_FALSE(fs::exists(marker)) << name << " ran the sysop's shell";
      EXPECT_EQ(node.caller().output.find(kStatusBarMark), std::string::npos)
          << "after " << name << ":\n"
          << node.CallerDump();
    }
    EXPECT_TRUE(node.CallerShows("M a i n  M e n u")) << node.CallerDump();
    for (int row = 24; row <= 25; ++row) {
      EXPECT_EQ(node.caller().screen.RowText(row).find("Sec("), std::string::npos)
          << node.CallerDump();
    }

    // The caller plays on as any caller does, to the end of the visit.
    node.Send("Q");
    ASSERT_TRUE(node.WaitForPrompt("Thank you for playing!", kStepMs)) << node.CallerDump();
    node.Send("\r");
    const std::optional<int> status = node.WaitExit(kStepMs);
    ASSERT_TRUE(status.has_value()) << node.CallerDump();
    EXPECT_EQ(ExitCode(*status), 0);
    EXPECT_TRUE(node.CallerShows("Thank you for using")) << node.CallerDump();
    EXPECT_EQ(node.caller().output.find(kStatusBarMark), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(marker));
  // No time given, no level or flag changed by the caller's keys.
  EXPECT_EQ(WithoutSpeedField(DropFileProblems(options.node, before, MinuteOfDay()), claim), "");
}

INSTANTIATE_TEST_SUITE_P(EachLocalClaim, CallerLine, ::testing::ValuesIn(kLocalClaims),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// A sysop's terminal named by CHERRY_LOCAL_TTY that is in truth the caller's own line (here
// the door's standard input) is no sysop's terminal.
TEST(CallerLineAlone, ALocalTerminalThatIsTheCallersLineIsRefused) {
  const fs::path root = FreshTempDir("cherry-samepty");
  const fs::path marker = root / "shell-ran";
  const fs::path shell = root / "shell.sh";
  WriteBytes(shell, "#!/bin/sh\ntouch '" + marker.string() + "'\n");
  chmod(shell.c_str(), 0755);
  NodeOptions options;
  options.node = MakeNodeDir(root / "node1", root / "data", DropKind::DoorSys);
  options.env["SHELL"] = shell.string();
  options.env["CHERRY_LOCAL_TTY"] = "/dev/stdin";
  {
    BbsNode node(options);
    std::string why;
    ASSERT_TRUE(ReachMenu(node, why)) << why;
    for (const auto& [name, bytes] : kSysopKeySequences) {
      if (std::string(name) == "F8") continue;
      node.Send(bytes);
      ASSERT_TRUE(node.WaitForQuiet(300, kStepMs)) << name;
      ASSERT_FALSE(node.Exited()) << name;
    }
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_EQ(node.caller().output.find(kStatusBarMark), std::string::npos) << node.CallerDump();
    node.Send("Q");
    ASSERT_TRUE(node.WaitForPrompt("Thank you for playing!", kStepMs)) << node.CallerDump();
    node.Send("\r");
    const std::optional<int> status = node.WaitExit(kStepMs);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(ExitCode(*status), 0);
  }
  std::error_code ec;
  fs::remove_all(root, ec);
}

// A caller sends spaces without pause at the menu (which reads again on any key it does not
// know) while the sysop presses F8 on their own terminal: the sysop's key acts at once.
TEST(CallerLineAlone, AFloodingCallerNeverStarvesTheSysopsF8) {
  const fs::path root = FreshTempDir("cherry-starve");
  NodeOptions options;
  options.node = MakeNodeDir(root / "node1", root / "data", DropKind::DoorSys);
  options.localTerminal = true;
  {
    BbsNode node(options);
    std::string why;
    ASSERT_TRUE(ReachMenu(node, why)) << why;
    const std::string spaces(512, ' ');
    for (int i = 0; i < 8; ++i) node.Send(spaces);
    node.SendLocal("\x1b[19~");
    // The flood goes on until the door has ended, for far longer than F8 needs however
    // loaded the machine; nothing is written once the door is gone.
    const auto gone = [&] { return node.Exited(); };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until && !node.WaitFor(gone, 5)) node.Send(spaces);
    const std::optional<int> status = node.WaitExit(kStepMs);
    ASSERT_TRUE(status.has_value()) << "F8 never acted:\n" << node.LocalDump();
    EXPECT_EQ(ExitCode(*status), 0);
    EXPECT_TRUE(node.CallerShows("Thank you for using")) << node.CallerDump();
  }
  std::error_code ec;
  fs::remove_all(root, ec);
}

// With no scores recorded, H at the menu shows "No player scores" for a 3-second pause and
// the menu then drops what the caller typed ahead. The sysop's F8, pressed during such a
// pause, is never dropped with it: neither a single one, nor one pressed while the caller
// keeps the door in those pauses by pressing H once a second.
TEST(CallerLineAlone, TheSysopsF8DuringTheEmptyListsPauseIsNotDropped) {
  for (const bool everySecond : {false, true}) {
    SCOPED_TRACE(everySecond ? "H once a second" : "one pause");
    const fs::path root = FreshTempDir("cherry-menuflush");
    NodeOptions options;
    options.node = MakeNodeDir(root / "node1", root / "data", DropKind::DoorSys);
    options.localTerminal = true;
    {
      BbsNode node(options);
      std::string why;
      ASSERT_TRUE(ReachMenu(node, why)) << why;
      node.Send("H");
      ASSERT_TRUE(node.WaitForText("No player scores", kStepMs)) << node.CallerDump();
      node.SendLocal("\x1b[19~");  // F8, in the pause
      const auto gone = [&] { return node.Exited(); };
      // Bounded: the dump comes at the pause's end, some 3 s on; 12 s is plenty.
      for (int i = 0; i < 12 && !node.WaitFor(gone, 1000); ++i) {
        if (everySecond) node.Send("H");
      }
      const std::optional<int> status = node.WaitExit(kStepMs);
      ASSERT_TRUE(status.has_value()) << "F8 was dropped:\n" << node.LocalDump();
      EXPECT_EQ(ExitCode(*status), 0);
      EXPECT_TRUE(node.CallerShows("Thank you for using")) << node.CallerDump();
    }
    std::error_code ec;
    fs::remove_all(root, ec);
  }
}

// Without /FD the drop file's port is a device; one that cannot be opened is no console.
TEST(SerialLine, APortThatCannotBeOpenedEndsTheStartUpNamingTheDevice) {
  const fs::path root = FreshTempDir("cherry-noport");
  const NodeDir node = MakeNodeDir(root / "node1", root / "data", DropKind::DoorSys);
  const fs::path device = root / "no-such-tty";
  PtyOptions options;
  options.workDir = node.dir;
  options.args = {node.config.string()};
  options.env["CHERRY_COM1"] = device.string();
  {
    PtyProcess door(CHERRY_BINARY, options);
    // Shown on the sysop's screen, then the trap's banner.
    EXPECT_TRUE(door.WaitForText("Cannot open the caller's line COM1: ", kStepMs))
        << door.ScreenDump();
    EXPECT_TRUE(door.WaitForText("Device unavailable", kStepMs)) << door.ScreenDump();
    const std::optional<int> status = door.WaitExit(kStepMs);
    ASSERT_TRUE(status.has_value()) << door.ScreenDump();
    EXPECT_EQ(ExitCode(*status), 1) << door.ScreenDump();
    // Standard error is the sysop's terminal here: the device and the reason show on it.
    EXPECT_NE(door.output().find("Cannot open the caller's line COM1: " + device.string()),
              std::string::npos)
        << door.ScreenDump();
    EXPECT_NE(door.output().find("No such file or directory"), std::string::npos)
        << door.ScreenDump();
    EXPECT_NE(ReadBytes(node.dir / "JAMBWERK.ERR").find("ERROR #  68 "), std::string::npos);
  }
  std::error_code ec;
  fs::remove_all(root, ec);
}

// The minutes left that the sysop's status bar shows (row 25, columns 70 to 73).
int MinutesLeftShown(const BbsNode& node) {
  return std::atoi(node.local().screen.RowText(25).substr(69, 4).c_str());
}

// A node in root whose caller is on a directly driven serial port.
NodeOptions SerialNodeOptions(const fs::path& root) {
  NodeOptions options;
  options.node = MakeNodeDir(root / "node1", root / "data", DropKind::DoorSys);
  options.line = LineKind::Uart;
  return options;
}

// The caller pauses the output with Ctrl-S, then asks to quit: the goodbye's send is held.
void PauseAndAskToQuit(BbsNode& node) {
  node.Send("\x13");
  node.WaitFor([] { return false; }, 200);  // the line discipline takes the pause first
  node.Send("Q");
}

// The visit ends with the door's own goodbye and exit status 0.
void ExpectEndedWell(BbsNode& node) {
  const std::optional<int> status = node.WaitExit(kStepMs);
  ASSERT_TRUE(status.has_value()) << node.CallerDump();
  EXPECT_EQ(ExitCode(*status), 0);
  EXPECT_TRUE(node.CallerShows("Thank you for using")) << node.CallerDump();
}

// A caller on a directly driven port pauses the door's output with Ctrl-S for longer than
// any send used to be given: the visit goes on, the sysop's key pressed meanwhile waits for
// the send to end, and Ctrl-Q lets the output go on where it stopped, the key then acting.
TEST(SerialLine, ACallerPausingWithCtrlSIsNoHangUp) {
  const fs::path root = FreshTempDir("cherry-xoff");
  {
    BbsNode node(SerialNodeOptions(root));
    std::string why;
    ASSERT_TRUE(ReachMenu(node, why)) << why;
    const int minutesBefore = MinutesLeftShown(node);
    ASSERT_GT(minutesBefore, 0) << node.LocalDump();

    PauseAndAskToQuit(node);
    node.WaitFor([] { return false; }, 4500);
    ASSERT_FALSE(node.Exited()) << "the pause ended the visit:\n" << node.LocalDump();
    EXPECT_FALSE(node.CallerShows("Thank you for playing!"));

    node.SendLocal("\x1b[A");  // Up: five minutes more
    node.WaitFor([] { return false; }, 500);
    ASSERT_FALSE(node.Exited()) << "the sysop's key ended the paused visit:\n" << node.LocalDump();

    node.Send("\x11");
    ASSERT_TRUE(node.WaitForPrompt("Thank you for playing!", kStepMs)) << node.CallerDump();
    EXPECT_TRUE(node.WaitFor([&] { return MinutesLeftShown(node) >= minutesBefore + 4; }, kStepMs))
        << node.LocalDump();
    node.Send("\r");
    ExpectEndedWell(node);
  }
  std::error_code ec;
  fs::remove_all(root, ec);
}

// The sysop opens a chat while the caller has paused the output with Ctrl-S: the chat waits
// for the held send to end (nothing of it runs inside the send), the caller is not dropped
// however long the pause, and after Ctrl-Q the chat comes up on the caller's screen.
TEST(SerialLine, AChatOpenedDuringACallersPauseComesAfterTheSendAndKeepsTheCaller) {
  const fs::path root = FreshTempDir("cherry-xoff-chat");
  {
    BbsNode node(SerialNodeOptions(root));
    std::string why;
    ASSERT_TRUE(ReachMenu(node, why)) << why;

    PauseAndAskToQuit(node);
    node.WaitFor([] { return false; }, 500);
    node.SendLocal("\x1b[21~");  // F10: chat
    node.SendLocal("hello");
    node.WaitFor([] { return false; }, 4500);  // longer than a bounded send waits
    ASSERT_FALSE(node.Exited()) << "the chat dropped the paused caller:\n" << node.LocalDump();
    EXPECT_FALSE(node.CallerShows("Sysop CHAT active"));

    node.Send("\x11");
    ASSERT_TRUE(node.WaitForText("Sysop CHAT active", kStepMs)) << node.CallerDump();
    EXPECT_TRUE(node.WaitFor([&] { return node.CallerShows("hello"); }, kStepMs))
        << node.CallerDump();
    node.SendLocal("\x1b[19~");  // F8: the sysop ends the visit from the chat
    ExpectEndedWell(node);
  }
  std::error_code ec;
  fs::remove_all(root, ec);
}

}  // namespace
}  // namespace ct::test
