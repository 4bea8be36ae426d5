// The installed tree a game directory must not lie in, and the data directory SETUP.DAT's
// prefix names.
#include "game/installed_tree.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "game/data_directory.h"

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

}  // namespace
}  // namespace ct
