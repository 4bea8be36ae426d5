// SPDX-License-Identifier: MIT
// The installed tree a game directory must not lie in, and the data directory SETUP.DAT's
// prefix names.
#include "game/installed_tree.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/fault.h"
#include "game/data_directory.h"
#include "records/caller_claim.h"
#include "records/ledger.h"

namespace ct {
namespace {

namespace fs = std::filesystem;

class InstalledTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("cherry-tree-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "share/cherrytumbler/demo/data");
    fs::create_directories(root / "share/cherrytumbler-old/demo");
    fs::create_directories(root / "opt/cherry");
    fs::create_directory_symlink(root / "share/cherrytumbler/demo", root / "opt/demo-link");
  }
  void TearDown() override { fs::remove_all(root); }
  fs::path root;
};

TEST_F(InstalledTreeTest, AGameDirectoryInsideTheTreeOrLinkedIntoItIsFound) {
  const std::string tree = (root / "share/cherrytumbler").string();
  const struct {
    const char* dir;
    bool inside;
  } cases[] = {
      {"share/cherrytumbler", true},
      {"share/cherrytumbler/demo", true},
      {"share/cherrytumbler/demo/data", true},
      {"opt/demo-link", true},                  // a link resolves into the tree
      {"share/cherrytumbler-old/demo", false},  // a longer name is another directory
      {"opt/cherry", false},
      {"opt/missing", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dir);
    const std::optional<std::string> found = TreeHolding((root / c.dir).string(), {tree});
    EXPECT_EQ(found.has_value(), c.inside);
    if (found) {
      EXPECT_EQ(*found, fs::canonical(tree).string());
    }
  }
  EXPECT_FALSE(TreeHolding((root / "share/cherrytumbler/demo").string(), {}).has_value());
}

TEST_F(InstalledTreeTest, TheRefusalSaysToCopyTheDemoFirst) {
  const std::string text =
      InstalledTreeText("/usr/share/cherrytumbler/demo", "/usr/share/cherrytumbler");
  EXPECT_NE(text.find("the game directory /usr/share/cherrytumbler/demo is inside "
                      "/usr/share/cherrytumbler"),
            std::string::npos);
  EXPECT_NE(text.find("cp -r /usr/share/cherrytumbler/demo /opt/cherrytumbler"), std::string::npos);
}

TEST(DataDirectoryTest, ThePrefixIsGluedToTheNamesAsItStands) {
  const struct {
    const char* prefix;
    const char* dir;
  } cases[] = {
      {"data/", "data"},
      {"", "."},
      {"data", "."},
      {"/var/games/cherry/", "/var/games/cherry"},
      {"/var/games/cherry/x", "/var/games/cherry"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prefix);
    EXPECT_EQ(DataDirectoryOf(c.prefix), c.dir);
  }
}

// A data directory the door's user may not write, holding every file a visit writes there as
// that user's: what the check lets through, the claim on a caller's game must be able to
// take (as nobody, in a child), or the visit would pass the check and fail at its first P.
TEST(DataDirectoryTest, ADirectoryThatServesHoldsTheFileOfTheCallersClaim) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as nobody";
  const passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  const fs::path data = fs::temp_directory_path() / ("cherry-locked-" + std::to_string(getpid()));
  fs::remove_all(data);
  fs::create_directories(data);
  fs::permissions(data, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  for (const char* name :
       {"PLAYERS.DAT", "JACKPOT.DAT", "HIGHROLL.DAT", "BROKEBNK.DAT", "HIGH15.ANS", "HIGH15.ASC"}) {
    const fs::path file = data / name;
    {
      std::FILE* f = std::fopen(file.c_str(), "w");
      ASSERT_NE(f, nullptr);
      std::fclose(f);
    }
    ASSERT_EQ(chown(file.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  }
  const auto asNobody = [&]() {
    const pid_t pid = fork();
    if (pid == 0) {
      if (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) _exit(9);
      SetupFile setup;
      setup.dataPath = data.string() + "/";
      // 0: serves and the claim is taken; 1: refused, naming the claim's file; else wrong.
      if (const auto problem = DataDirectoryProblem(setup)) {
        _exit(problem->find("PLAYERS.LCK") != std::string::npos ? 1 : 3);
      }
      try {
        const CallerClaim claim = ClaimCallersGame(setup.dataPath + "PLAYERS.DAT", "Jane Caller");
        _exit(claim.held() ? 0 : 4);
      } catch (const Fault&) {
        _exit(5);
      }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(asNobody(), 1);
  {
    const fs::path lck = data / "PLAYERS.LCK";
    std::FILE* f = std::fopen(lck.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    ASSERT_EQ(chown(lck.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  }
  EXPECT_EQ(asNobody(), 0);
  fs::remove_all(data);
}

}  // namespace
}  // namespace ct
