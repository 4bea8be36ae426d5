// SPDX-License-Identifier: MIT
// A secret's file read through one descriptor: what it holds, its mode and owner as that
// descriptor shows them, and the files that are refused without a byte read.
#include "platform/private_file.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace ct {
namespace {

namespace fs = std::filesystem;

class PrivateFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    dir = fs::temp_directory_path() / ("cherry-private-" + std::to_string(rd()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  fs::path Write(const std::string& name, const std::string& bytes, mode_t mode) {
    const fs::path path = dir / name;
    std::ofstream(path, std::ios::binary) << bytes;
    chmod(path.c_str(), mode);
    return path;
  }
  fs::path dir;
};

TEST_F(PrivateFileTest, ReadsTheBytesWithTheModeAndOwnerOfWhatWasRead) {
  const fs::path path = Write("secret", "s3cret\nmore\n", 0600);
  PrivateFile file;
  std::string problem;
  ASSERT_TRUE(ReadPrivateFile(path, 4096, file, problem)) << problem;
  EXPECT_EQ(file.bytes, "s3cret\nmore\n");
  EXPECT_EQ(file.mode, 0600U);
  EXPECT_TRUE(file.ownedHere);

  chmod(path.c_str(), 0644);
  ASSERT_TRUE(ReadPrivateFile(path, 4096, file, problem)) << problem;
  EXPECT_EQ(file.mode, 0644U);  // the caller refuses it; the mode is what it looks at
}

TEST_F(PrivateFileTest, RefusesWhatIsNoSmallRegularFile) {
  struct Case {
    const char* what;
    fs::path path;
  };
  fs::create_directories(dir / "a-directory");
  ASSERT_EQ(mkfifo((dir / "a-fifo").c_str(), 0600), 0);  // opening it must not block
  const Case cases[] = {
      {"missing", dir / "missing"},
      {"directory", dir / "a-directory"},
      {"fifo", dir / "a-fifo"},
      {"too long", Write("long", std::string(5000, 'x'), 0600)},
  };
  for (const Case& c : cases) {
    PrivateFile file;
    std::string problem;
    EXPECT_FALSE(ReadPrivateFile(c.path, 4096, file, problem)) << c.what;
    EXPECT_NE(problem, "") << c.what;
    EXPECT_EQ(file.bytes, "") << c.what;
  }
}

TEST_F(PrivateFileTest, AFileOfAnotherUserIsNotOwnedHere) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file away needs root";
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "no user nobody";
  const fs::path path = Write("theirs", "s3cret\n", 0600);
  ASSERT_EQ(chown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  PrivateFile file;
  std::string problem;
  ASSERT_TRUE(ReadPrivateFile(path, 4096, file, problem)) << problem;
  EXPECT_FALSE(file.ownedHere);
}

}  // namespace
}  // namespace ct
