// SPDX-License-Identifier: MIT
// The native copy that puts the bulletins where the BBS shows them.
#include "platform/file_copy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "support/planted_link.h"

namespace ct {
namespace {

namespace fs = std::filesystem;

// Runs CopyFileNative() on real files in a temporary tree, with sources in its root and bbs as the
// place the copies go. Put() and Get() work in binary mode so contents compare byte for byte, and
// EntriesIn() counts directory entries to expose leftover or unwanted files. SetUp() builds the
// tree before each test and TearDown() removes it. The tests go from plain replacement to failures
// and to targets that are not regular files.
class FileCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    // The random suffix keeps test runs at the same time out of each other's trees.
    dir = fs::temp_directory_path() / ("cherry-copy-" + std::to_string(rd()));
    fs::create_directories(dir / "bbs");
  }
  // A planted link is removed as a link; remove_all() does not follow it.
  void TearDown() override { fs::remove_all(dir); }
  void Put(const fs::path& p, const std::string& bytes) {
    // The unnamed stream closes at the end of the statement, so the bytes are written before the
    // test goes on.
    std::ofstream(p, std::ios::binary) << bytes;
  }
  std::string Get(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  int EntriesIn(const fs::path& p) {
    return static_cast<int>(std::distance(fs::directory_iterator(p), fs::directory_iterator()));
  }
  fs::path dir;
};

// The explicit length carries the NUL into the string, and 0x1A is added last. A copy that took
// either for the end of the text would compare unequal.
const std::string kBulletin = std::string("\x1b[1;33mTop 15\r\n\x00\xff\xb0", 16) + "\x1a";

TEST_F(FileCopy, FileToFileReplacesTheOldCopyWhole) {
  Put(dir / "HIGH15.ANS", kBulletin);
  // The old text is longer than the bulletin, so overwriting without truncating would leave a tail
  // behind.
  Put(dir / "bbs" / "BLT1", "yesterday's, longer than today's list of winners");
  ASSERT_TRUE(CopyFileNative((dir / "HIGH15.ANS").string(), (dir / "bbs" / "BLT1").string()));
  EXPECT_EQ(Get(dir / "bbs" / "BLT1"), kBulletin);
  EXPECT_EQ(Get(dir / "HIGH15.ANS"), kBulletin);
  EXPECT_EQ(EntriesIn(dir / "bbs"), 1);  // no temporary file left behind
}

TEST_F(FileCopy, DirectoryTargetReceivesTheFileUnderItsOwnName) {
  Put(dir / "HIGH15.ASC", "plain list\r\n");
  ASSERT_TRUE(CopyFileNative((dir / "HIGH15.ASC").string(), (dir / "bbs").string()));
  EXPECT_EQ(Get(dir / "bbs" / "HIGH15.ASC"), "plain list\r\n");
  ASSERT_TRUE(CopyFileNative((dir / "HIGH15.ASC").string(), (dir / "bbs").string() + "/"));
  // The second copy, with a trailing slash, lands on the same name, so there is still one entry.
  EXPECT_EQ(EntriesIn(dir / "bbs"), 1);
}

TEST_F(FileCopy, FailuresCopyNothingAndHarmNothing) {
  Put(dir / "bbs" / "BLT1", "kept");
  Put(dir / "HIGH15.ANS", kBulletin);
  EXPECT_FALSE(CopyFileNative((dir / "MISSING.ANS").string(), (dir / "bbs" / "BLT1").string()));
  // The old copy has to survive a missing source, so the target may not be emptied before the
  // source is open.
  EXPECT_EQ(Get(dir / "bbs" / "BLT1"), "kept");
  EXPECT_FALSE(CopyFileNative((dir / "HIGH15.ANS").string(), (dir / "nodir" / "BLT1").string()));
  EXPECT_FALSE(CopyFileNative((dir / "HIGH15.ANS").string(), (dir / "HIGH15.ANS").string()));
  EXPECT_EQ(Get(dir / "HIGH15.ANS"), kBulletin);
  EXPECT_FALSE(CopyFileNative((dir / "bbs").string(), (dir / "copy").string()));  // a directory
  EXPECT_FALSE(CopyFileNative("", (dir / "bbs").string()));
  // A name that a shell would act on is only a name.
  EXPECT_FALSE(CopyFileNative((dir / "HIGH15.ANS").string() + "; touch " + (dir / "x").string(),
                              (dir / "bbs").string()));
  EXPECT_FALSE(fs::exists(dir / "x"));
  EXPECT_EQ(EntriesIn(dir / "bbs"), 1);
}

// The bulletin directory of the BBS is often open to others: a link another user plants
// there, or a FIFO or device in the copy's place, takes no bulletin.
TEST_F(FileCopy, TheCopyGoesThroughNoStrangersLinkAndIntoNothingButAFile) {
  Put(dir / "HIGH15.ANS", kBulletin);
  ::chmod((dir / "bbs").c_str(), 01777);
  // Opening a FIFO for writing normally blocks until a reader comes, so a copy that did so could
  // hang here.
  ASSERT_EQ(::mkfifo((dir / "bbs" / "FIFO").c_str(), 0666), 0);
  EXPECT_FALSE(CopyFileNative((dir / "HIGH15.ANS").string(), (dir / "bbs" / "FIFO").string()));
  EXPECT_TRUE(fs::is_fifo(dir / "bbs" / "FIFO"));
  // The test's own device, never the system's.
  if (test::MakeNullDevice(dir / "null")) {
    ASSERT_TRUE(test::PlantLink(dir / "null", dir / "bbs" / "NULL"));
    EXPECT_FALSE(CopyFileNative((dir / "HIGH15.ANS").string(), (dir / "bbs" / "NULL").string()));
    EXPECT_TRUE(fs::is_character_file(dir / "null"));
  }
  // Without a value to hand to PlantLink() this part is skipped.
  if (const auto nobody = test::NobodyWhenRoot()) {
    Put(dir / "root-only", "secret");
    ::chmod((dir / "root-only").c_str(), 0600);
    ASSERT_TRUE(test::PlantLink(dir / "root-only", dir / "bbs" / "BLT1", nobody));
    EXPECT_FALSE(CopyFileNative((dir / "HIGH15.ANS").string(), (dir / "bbs" / "BLT1").string()));
    EXPECT_EQ(Get(dir / "root-only"), "secret");
    // The link must still be there: the copy is refused, and does not replace the link with a
    // file.
    EXPECT_TRUE(test::IsLink(dir / "bbs" / "BLT1"));
  }
  EXPECT_EQ(Get(dir / "HIGH15.ANS"), kBulletin);
}

}  // namespace
}  // namespace ct
