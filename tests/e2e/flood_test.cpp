// SPDX-License-Identifier: MIT
// A caller who floods the line at the menu: random bytes, telnet negotiation and the escape
// sequences of the sysop's function keys. The door takes it all as caller keys.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "e2e/bbs_run.h"

namespace ct::test {
namespace {

// The door reads a flood at the menu at some 10,000 to 30,000 bytes a second (every
// printable byte is echoed and the prompt put back), so a whole megabyte takes most of a
// minute: the suite sends a part of one, CHERRY_FLOOD_BYTES=1048576 the whole.
constexpr std::size_t kDefaultFloodBytes = 64 * 1024;

std::size_t FloodSize() {
  const char* setting = std::getenv("CHERRY_FLOOD_BYTES");
  const long long bytes = setting != nullptr ? std::atoll(setting) : 0;
  return bytes > 0 ? static_cast<std::size_t>(bytes) : kDefaultFloodBytes;
}

// What a flooding caller sends: random bytes, telnet option negotiation and sub-negotiation,
// and the sequences a terminal sends for the keys the sysop uses (arrows, Home, F3 to F10,
// Alt-X, Alt-N). The menu's own keys (P I H L B Q, either case) are left out: the menu acts
// on those as it should, and the flood would then be a visit of its own.
std::string MakeFlood(std::mt19937& random) {
  using namespace std::string_literals;  // some sequences hold NUL bytes
  static const std::vector<std::string> kSequences = {
      // telnet: WILL ECHO, WILL SGA, DO TTYPE, DO NAWS, DONT LINEMODE, the terminal type and
      // window size sub-negotiations, IP, an escaped 255
      "\xff\xfb\x01"s, "\xff\xfb\x03"s, "\xff\xfd\x18"s, "\xff\xfd\x1f"s, "\xff\xfe\x22"s,
      "\xff\xfa\x18\x00xterm\xff\xf0"s, "\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0"s, "\xff\xf4"s,
      "\xff\xff"s,
      // the sysop's keys as a terminal sends them: arrows, Home, F1 to F10, Alt-X, Alt-N
      "\x1b[A"s, "\x1b[B"s, "\x1b[C"s, "\x1b[D"s, "\x1b[H"s, "\x1b[1~"s, "\x1bOP"s, "\x1bOS"s,
      "\x1b[13~"s, "\x1b[14~"s, "\x1b[15~"s, "\x1b[18~"s, "\x1b[19~"s, "\x1b[20~"s, "\x1b[21~"s,
      "\x1bx"s, "\x1bn"s,
      // answers and requests of terminals, a lone ESC, line ends
      "\x1b[6n"s, "\x1b[1;1R"s, "\x1b[999;999H"s, "\x1b]0;title\x07"s, "\x1b"s, "\r\n"s, "\r\0"s};
  std::string flood;
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<std::size_t> pick(0, kSequences.size() - 1);
  const std::size_t size = FloodSize();
  while (flood.size() < size) {
    if (random() % 4 == 0) {
      flood += kSequences[pick(random)];
    } else {
      for (int i = 0; i < 16; ++i) flood += static_cast<char>(byte(random));
    }
  }
  std::string out;
  for (char c : flood) {
    if (std::string_view("PpIiHhLlBbQq").find(c) == std::string_view::npos) out += c;
  }
  return out;
}

// The status bar with its numbers left out: the minutes move on with the clock.
std::string StatusBarShape(const BbsNode& node) {
  std::string shape;
  for (int row = 24; row <= 25; ++row) {
    for (char c : node.local().screen.RowText(row)) shape += (c >= '0' && c <= '9') ? '#' : c;
  }
  return shape;
}

class CallerFlood : public ::testing::Test {
 protected:
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  const fs::path root = FreshTempDir("cherry-flood");
};

TEST_F(CallerFlood, NoCrashNoSysopKeyAndTheDoorStillAnswers) {
  const fs::path marker = root / "shell-ran";
  const fs::path shell = root / "shell.sh";
  WriteBytes(shell, "#!/bin/sh\ntouch '" + marker.string() + "'\n");
  chmod(shell.c_str(), 0755);

  NodeOptions options;
  options.node = MakeNodeDir(root / "node1", root / "data", DropKind::DoorSys);
  options.localTerminal = true;  // a sysop's keyboard is there, whose keys the flood must not be
  options.env["SHELL"] = shell.string();
  const int before = MinuteOfDay();
  {
    BbsNode node(options);
    std::string why;
    ASSERT_TRUE(ReachMenu(node, why)) << why;
    const std::string bar = StatusBarShape(node);
    ASSERT_NE(bar.find("John Doe"), std::string::npos) << node.LocalDump();

    std::mt19937 random(8);
    node.Send(MakeFlood(random));
    ASSERT_TRUE(node.WaitForQuiet(500, 120000)) << "the door never settled after the flood";
    ASSERT_FALSE(node.Exited()) << "the flood ended the door:\n" << node.LocalDump();
    EXPECT_TRUE(node.CallerShows("M a i n  M e n u")) << node.CallerDump();
    EXPECT_EQ(StatusBarShape(node), bar) << "a sysop key acted:\n" << node.LocalDump();
    EXPECT_FALSE(fs::exists(marker)) << "the sysop's shell ran";

    // The same key from the sysop's own keyboard does run the shell.
    node.SendLocal("\x1b[15~");
    EXPECT_TRUE(node.WaitFor([&] { return fs::exists(marker); }, kStepMs)) << node.LocalDump();
    ASSERT_TRUE(node.WaitForPrompt("Press (ENTER) to Continue", kStepMs)) << node.CallerDump();
    node.Send("\r");
    ASSERT_TRUE(node.WaitForPrompt("M a i n  M e n u", kStepMs)) << node.CallerDump();

    // And the caller's visit ends as any other.
    node.Send("Q");
    ASSERT_TRUE(node.WaitForPrompt("Thank you for playing!", kStepMs)) << node.CallerDump();
    node.Send("\r");
    const std::optional<int> status = node.WaitExit(kStepMs);
    ASSERT_TRUE(status.has_value()) << node.CallerDump();
    EXPECT_EQ(ExitCode(*status), 0);
    EXPECT_TRUE(node.CallerShows("Thank you for using")) << node.CallerDump();
  }
  // No time given or taken, no level changed by the flood.
  EXPECT_EQ(DropFileProblems(options.node, before, MinuteOfDay()), "");
}

}  // namespace
}  // namespace ct::test
