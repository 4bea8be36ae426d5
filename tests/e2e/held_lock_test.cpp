// SPDX-License-Identifier: MIT
// Another user's process holds the ledger's lock and never lets go: the visit's save gives up
// within its bound, or at once on a hang-up or SIGTERM, with an error naming the file, and the
// ledger is left as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "e2e/bbs_run.h"

namespace ct::test {
namespace {

constexpr uid_t kNobody = 65534;
// The door's own bound is 10 seconds, and the trap shows its error for 2 more.
constexpr int kPastTheBoundMs = 20000;
// Well before the bound would have ended the visit.
constexpr int kAtOnceMs = 5000;

enum class Ending { Quit, HangUp, Terminate };

class HeldLedgerLock : public ::testing::TestWithParam<Ending> {
 protected:
  void SetUp() override {
    root = FreshTempDir("cherry-held-lock");
    data = root / "data";
    fs::create_directories(data);
    // An older installation's ledger, readable by every user.
    ledger = PlayerBytes(caller.Name(), 0, 0, 150000, "03-04-1995");
    WriteBytes(data / "PLAYERS.DAT", ledger);
    fs::permissions(data / "PLAYERS.DAT", fs::perms(0644));
  }
  void TearDown() override {
    if (holder > 0) {
      kill(holder, SIGKILL);
      waitpid(holder, nullptr, 0);
    }
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  // A process of another user (nobody, when the test runs as root) takes a shared lock on
  // the whole ledger, as any user who may read it can, and holds it until it is killed.
  void HoldLedgerLock() {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const std::string path = (data / "PLAYERS.DAT").string();
    holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
      close(ready[0]);
      const int fd = open(path.c_str(), O_RDONLY);
      if (fd < 0) _exit(1);
      if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(2);
      struct flock lock {};
      lock.l_type = F_RDLCK;
      lock.l_whence = SEEK_SET;
      if (fcntl(fd, F_SETLK, &lock) != 0) _exit(3);
      const char byte = 1;
      if (write(ready[1], &byte, 1) != 1) _exit(4);
      for (;;) pause();
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
  }

  const Caller caller{"Cy", "Holt"};
  fs::path root, data;
  std::string ledger;
  pid_t holder = -1;
};

TEST_P(HeldLedgerLock, TheSaveGivesUpWithinItsBoundAndWritesNothing) {
  HoldLedgerLock();
  NodeOptions options;
  options.node = MakeNodeDir(root / "node1", data, DropKind::DoorSys, caller);
  BbsNode node(options);
  std::string why;
  ASSERT_TRUE(ReachMenu(node, why)) << why;
  node.Send("P");
  ASSERT_TRUE(node.WaitForPrompt("Place Your Bet:", kStepMs)) << node.CallerDump();
  node.Send("100\r");
  ASSERT_TRUE(node.WaitForQuiet(500, kStepMs)) << node.CallerDump();
  node.Send("Q\r");  // the game ends: the save waits for the lock

  std::optional<int> status;
  std::string expected = "PLAYERS.DAT is locked by another process; ";
  switch (GetParam()) {
    case Ending::Quit:
      status = node.WaitExit(kPastTheBoundMs);
      expected += "gave up after 10 seconds";
      break;
    case Ending::HangUp:
    case Ending::Terminate:
      node.WaitFor([] { return false; }, 1000);
      ASSERT_FALSE(node.Exited()) << "the save did not wait";
      if (GetParam() == Ending::HangUp) {
        node.HangUp();
      } else {
        node.Kill(SIGTERM);
      }
      status = node.WaitExit(kAtOnceMs);
      expected += "the run ended while it waited";
      break;
  }
  ASSERT_TRUE(status.has_value()) << "the visit hung on the held lock";
  EXPECT_EQ(ExitCode(*status), 1) << node.ErrorOutput();
  EXPECT_NE(node.ErrorOutput().find(expected), std::string::npos) << node.ErrorOutput();
  EXPECT_EQ(ReadBytes(data / "PLAYERS.DAT"), ledger) << "the ledger was written";
  EXPECT_EQ(DataDirProblems(data), "");
}

INSTANTIATE_TEST_SUITE_P(EveryEnding, HeldLedgerLock,
                         ::testing::Values(Ending::Quit, Ending::HangUp, Ending::Terminate),
                         [](const ::testing::TestParamInfo<Ending>& paramInfo) {
                           switch (paramInfo.param) {
                             case Ending::Quit:
                               return "Quit";
                             case Ending::HangUp:
                               return "HangUp";
                             case Ending::Terminate:
                               return "Terminate";
                           }
                           return "Unknown";
                         });

}  // namespace
}  // namespace ct::test
