// SPDX-License-Identifier: MIT
// The built program on a pseudo-terminal, run by a sysop with LOCAL: what the sysop sees, and the
// terminal left as it was found however the run ends.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>

#include "support/pty_process.h"

namespace ct::test {
namespace {

namespace fs = std::filesystem;

constexpr int kScreenWaitMs = 15000;

// A game directory of its own: a copy of the demo directory when it is ready, else a
// minimal one with SETUP.DAT and the data folder.
class LocalRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    dir = fs::temp_directory_path() / ("cherry-e2e-" + std::to_string(rd()) + std::to_string(rd()));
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

  PtyOptions Options() const {
    PtyOptions o;
    o.workDir = dir;
    o.args = {"LOCAL"};
    return o;
  }

  // What the sysop's terminal looks like once the program has gone.
  static void ExpectTerminalAsFound(const PtyProcess& p) {
    EXPECT_TRUE(SameTermios(p.Termios(), p.StartTermios()))
        << "now " << DescribeTermios(p.Termios()) << ", found "
        << DescribeTermios(p.StartTermios());
    const ScreenModel& s = p.screen();
    EXPECT_TRUE(s.CursorVisible());
    EXPECT_EQ(s.Attr(), 0x07) << "colours not reset";
    EXPECT_EQ(s.ScrollTop(), 1);
    EXPECT_EQ(s.ScrollBottom(), ScreenModel::kRows);
  }

  fs::path dir;
};

TEST_F(LocalRun, TitleMenuQuitAndTheTerminalLeftAsFound) {
  PtyProcess p(CHERRY_BINARY, Options());
  ASSERT_TRUE(p.WaitForText("Version 2.3", kScreenWaitMs)) << p.ScreenDump();
  ASSERT_TRUE(p.WaitForPrompt("Press (ENTER) to Continue", kScreenWaitMs)) << p.ScreenDump();
  p.Write("\r");
  ASSERT_TRUE(p.WaitForPrompt("M a i n  M e n u", kScreenWaitMs)) << p.ScreenDump();
  p.Write("Q");
  ASSERT_TRUE(p.WaitForText("Thank you for playing!", kScreenWaitMs)) << p.ScreenDump();
  ASSERT_TRUE(p.WaitForQuiet(300, kScreenWaitMs));
  p.Write("\r");
  ASSERT_TRUE(p.WaitForText("Returning you to DOS", kScreenWaitMs)) << p.ScreenDump();

  const std::optional<int> status = p.WaitExit(kScreenWaitMs);
  ASSERT_TRUE(status.has_value()) << "still running:\n" << p.ScreenDump();
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  ExpectTerminalAsFound(p);
  // The last thing on the screen stays readable above the shell's next prompt.
  EXPECT_TRUE(p.ScreenHas("Returning you to DOS"));
}

TEST_F(LocalRun, TerminationEndsTheRunAsAHangUpWouldAndPutsTheTerminalBack) {
  PtyProcess p(CHERRY_BINARY, Options());
  ASSERT_TRUE(p.WaitForText("Version 2.3", kScreenWaitMs)) << p.ScreenDump();
  ASSERT_TRUE(p.WaitForQuiet(300, kScreenWaitMs));
  p.Signal(SIGTERM);
  const std::optional<int> status = p.WaitExit(kScreenWaitMs);
  ASSERT_TRUE(status.has_value()) << "SIGTERM did not end the run:\n" << p.ScreenDump();
  ASSERT_TRUE(WIFEXITED(*status)) << "killed by signal " << WTERMSIG(*status);
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_TRUE(p.ScreenHas("Returning you to DOS")) << p.ScreenDump();
  ExpectTerminalAsFound(p);
}

TEST_F(LocalRun, SmallTerminalIsToldAndTheGameGoesOn) {
  PtyOptions o = Options();
  o.rows = 24;
  PtyProcess p(CHERRY_BINARY, o);
  ASSERT_TRUE(p.WaitForText("part of it will not show", kScreenWaitMs)) << p.ScreenDump();
  p.Write(" ");  // the note waits a moment; a key goes on at once
  ASSERT_TRUE(p.WaitForPrompt("Version 2.3", kScreenWaitMs)) << p.ScreenDump();
  p.Write("\r");
  ASSERT_TRUE(p.WaitForText("M a i n  M e n u", kScreenWaitMs)) << p.ScreenDump();
}

TEST_F(LocalRun, SysopTerminalHangingUpEndsTheRun) {
  PtyProcess p(CHERRY_BINARY, Options());
  ASSERT_TRUE(p.WaitForText("Version 2.3", kScreenWaitMs)) << p.ScreenDump();
  ASSERT_TRUE(p.WaitForQuiet(300, kScreenWaitMs));
  p.HangUp();
  const std::optional<int> status = p.WaitExit(kScreenWaitMs);
  ASSERT_TRUE(status.has_value()) << "a hung-up local session kept running";
  EXPECT_TRUE(WIFEXITED(*status)) << "killed by signal " << WTERMSIG(*status);
}

}  // namespace
}  // namespace ct::test
