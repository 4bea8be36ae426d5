// SPDX-License-Identifier: MIT
// The door server's files: the node locks, one holder each while it lives, and the BOARDS file
// refused when it is not the owner's alone.
#include "door/rlogin_server.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace ct {
namespace {

namespace fs = std::filesystem;

// Runs the node lock and the BOARDS file reader against real files in a temporary directory, which
// the fixture makes before a test and removes after it. The lock tests call ClaimLowestNode on one
// lock path and look at the node number that comes back, where 0 means no claim. The BOARDS tests
// write the file through Boards with chosen permissions, then expect either a parsed list or an
// error text that tells the cause. Ownership matters to some steps, which need root to give a file
// or link away.
class RloginServerFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random number keeps test processes that run side by side out of each other's directory.
    std::random_device rd;
    dir = fs::temp_directory_path() / ("cherry-rlogin-" + std::to_string(rd()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    // With the error_code overload a failed removal does not throw out of the teardown.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string Boards(const std::string& text, fs::perms perms) {
    const fs::path path = dir / "BOARDS";
    // The unnamed stream is closed at the end of this statement, so the text is written out before
    // the mode changes and a test reads it.
    std::ofstream(path, std::ios::binary) << text;
    fs::permissions(path, perms);
    return path.string();
  }
  fs::path dir;
};

TEST_F(RloginServerFiles, EachClaimTakesTheLowestFreeNodeUntilAllAreTaken) {
  const std::string lock = (dir / kNodeLockFile).string();
  std::string problem;
  std::vector<NodeClaim> claims;
  for (int expected = 1; expected <= 3; ++expected) {
    // Keeping the claims in the vector holds the lower nodes while the next one is asked for.
    claims.push_back(ClaimLowestNode(lock, 3, problem));
    EXPECT_EQ(claims.back().node(), expected);
  }
  EXPECT_EQ(ClaimLowestNode(lock, 3, problem).node(), 0) << "all three are held";
  // Running out of nodes is no error: node 0 comes with an empty problem, unlike a lock file that
  // cannot be used.
  EXPECT_EQ(problem, "");
  // Overwriting the held claim with an empty one releases node 2 while 1 and 3 stay held, so the
  // next claim has to fill the gap.
  claims[1] = NodeClaim();  // the caller on node 2 leaves
  const NodeClaim again = ClaimLowestNode(lock, 3, problem);
  EXPECT_EQ(again.node(), 2);
  // With nodes 1 to 3 held again, a limit of 4 on the same lock file leaves node 4 free.
  EXPECT_EQ(ClaimLowestNode(lock, 4, problem).node(), 4);
  EXPECT_EQ(fs::status(lock).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(RloginServerFiles, AClaimEndsWithItsProcessHoweverItEnds) {
  const std::string lock = (dir / kNodeLockFile).string();
  int ready[2];
  // The pipe tells the parent that the child holds its node; without that wait the parent could
  // claim node 1 first.
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    std::string problem;
    NodeClaim held = ClaimLowestNode(lock, 2, problem);
    const char node = static_cast<char>('0' + held.node());
    (void)!write(ready[1], &node, 1);
    // The child sleeps with its claim until SIGKILL, so no destructor gets a chance to release the
    // node.
    pause();
    _exit(0);
  }
  // With this end closed, a child that dies before writing gives read an end of file, and the
  // assertion fails instead of blocking.
  close(ready[1]);
  char node = 0;
  ASSERT_EQ(read(ready[0], &node, 1), 1);
  close(ready[0]);
  EXPECT_EQ(node, '1');
  std::string problem;
  EXPECT_EQ(ClaimLowestNode(lock, 2, problem).node(), 2) << "node 1 is the child's";
  kill(child, SIGKILL);
  int status = 0;
  // Reaping the child makes sure it is gone before node 1 is asked for again.
  waitpid(child, &status, 0);
  EXPECT_EQ(ClaimLowestNode(lock, 2, problem).node(), 1) << "a killed holder held nothing";
}

TEST_F(RloginServerFiles, ALockFileThatIsALinkIsNotUsed) {
  const fs::path target = dir / "elsewhere";
  // The target exists as an ordinary file, so the refusal must come from the link and not from a
  // missing target.
  std::ofstream(target) << "";
  const fs::path world = dir / "world";
  fs::create_directories(world);
  fs::permissions(world, fs::perms::all | fs::perms::sticky_bit);
  fs::create_symlink(target, world / kNodeLockFile);
  if (geteuid() == 0) {
    // A link another user planted in a world-writable directory is not followed.
    ASSERT_EQ(lchown((world / kNodeLockFile).c_str(), 65534, 65534), 0);
  }
  std::string problem;
  EXPECT_EQ(ClaimLowestNode((world / kNodeLockFile).string(), 2, problem).node(), 0);
  EXPECT_NE(problem, "");
}

TEST_F(RloginServerFiles, BoardsFileReadWhenOnlyItsOwnerMayReadIt) {
  const std::string path = Boards("nodes 4\nboard ABC s 60 CP437 Alpha\n",
                                  fs::perms::owner_read | fs::perms::owner_write);
  const BoardsFileRead read = ReadBoardsFile(path);
  ASSERT_TRUE(read.list.has_value()) << read.error;
  EXPECT_EQ(read.list->nodes, 4);
  EXPECT_EQ(read.list->boards.size(), 1U);
}

TEST_F(RloginServerFiles, BoardsFileRefusedWhenOthersMayReadOrWriteIt) {
  for (const fs::perms extra : {fs::perms::group_read, fs::perms::others_read,
                                fs::perms::group_write, fs::perms::others_write}) {
    // This rewrites the file of the round before, and the mode is replaced as a whole, so one
    // extra bit is set per round.
    const std::string path = Boards("board ABC s 60 CP437 Alpha\n",
                                    fs::perms::owner_read | fs::perms::owner_write | extra);
    const BoardsFileRead read = ReadBoardsFile(path);
    EXPECT_FALSE(read.list.has_value());
    EXPECT_NE(read.error.find(path), std::string::npos) << read.error;
    EXPECT_NE(read.error.find("other users may read or write it"), std::string::npos) << read.error;
  }
}

// systemd's LoadCredential= gives the file to the service's user by an ACL, whose mask stat
// shows as the group's read bit; only in the credentials directory does that bit pass.
TEST_F(RloginServerFiles, ACredentialsBoardsFileMayShowTheAclMaskAsGroupRead) {
  const std::string path =
      Boards("board ABC s 60 CP437 Alpha\n", fs::perms::owner_read | fs::perms::group_read);
  ASSERT_EQ(setenv("CREDENTIALS_DIRECTORY", dir.c_str(), 1), 0);
  const BoardsFileRead credential = ReadBoardsFile(path);
  // Adding keeps the bits already set: 0440 becomes 0460.
  fs::permissions(path, fs::perms::group_write, fs::perm_options::add);
  const BoardsFileRead writable = ReadBoardsFile(path);
  ASSERT_EQ(setenv("CREDENTIALS_DIRECTORY", (dir / "other").c_str(), 1), 0);
  // Back to 0440, the mode that passed, so the directory is what differs in this third read.
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
  const BoardsFileRead elsewhere = ReadBoardsFile(path);
  // The variable goes before the results are checked, so later tests in this process do not see
  // it.
  unsetenv("CREDENTIALS_DIRECTORY");
  EXPECT_TRUE(credential.list.has_value()) << credential.error;
  EXPECT_FALSE(writable.list.has_value()) << "a group that may write it is still refused";
  EXPECT_FALSE(elsewhere.list.has_value()) << "outside the credentials directory it is refused";
}

TEST_F(RloginServerFiles, BoardsFileErrorsNameTheFileAndTheLine) {
  const std::string path = Boards("# ok\nboard ABC s 60 CP437 Alpha\nboard DEF s 0 CP437 Delta\n",
                                  fs::perms::owner_read);
  const BoardsFileRead bad = ReadBoardsFile(path);
  EXPECT_FALSE(bad.list.has_value());
  EXPECT_NE(bad.error.find("BOARDS file " + path + " line 3: the minutes"), std::string::npos)
      << bad.error;
  const BoardsFileRead missing = ReadBoardsFile((dir / "NONE").string());
  EXPECT_FALSE(missing.list.has_value());
  EXPECT_NE(missing.error.find("No such file"), std::string::npos) << missing.error;
  const BoardsFileRead directory = ReadBoardsFile(dir.string());
  EXPECT_FALSE(directory.list.has_value());
  EXPECT_NE(directory.error.find("not a regular file"), std::string::npos) << directory.error;
}

TEST_F(RloginServerFiles, BoardsFileOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the file away";
  // Mode 0400 has no group or other bits, which leaves the owner as the reason to refuse.
  const std::string path = Boards("board ABC s 60 CP437 Alpha\n", fs::perms::owner_read);
  ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
  const BoardsFileRead read = ReadBoardsFile(path);
  EXPECT_FALSE(read.list.has_value());
  EXPECT_NE(read.error.find("belongs to another user"), std::string::npos) << read.error;
}

}  // namespace
}  // namespace ct
