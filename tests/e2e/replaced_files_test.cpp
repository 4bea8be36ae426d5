// SPDX-License-Identifier: MIT
// The files a visit replaces keep their owner and only the read and write bits of their
// mode: a root door must never turn another user's file into a root-owned program.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e/bbs_run.h"
#include "support/planted_link.h"

namespace ct::test {
namespace {

// A program in a file's place: anyone who may run it would run it as root, were it root's.
constexpr mode_t kProgramMode = 06755;
constexpr mode_t kSharedProgramMode = 06777;

class ReplacedFiles : public ::testing::TestWithParam<DropKind> {
 protected:
  void SetUp() override {
    nobody = NobodyWhenRoot();
    if (!nobody) GTEST_SKIP() << "needs root and the user nobody";
    root = FreshTempDir("cherry-replaced");
  }
  void TearDown() override {
    std::error_code ec;
    if (!root.empty()) fs::remove_all(root, ec);
  }
  // The file as another user's program.
  void MakeProgram(const fs::path& p, mode_t mode) {
    if (!fs::exists(p)) WriteBytes(p, "#!/bin/sh\nid\n");
    ASSERT_EQ(::chown(p.c_str(), nobody->uid, nobody->gid), 0) << p;
    ASSERT_EQ(::chmod(p.c_str(), mode), 0) << p;
  }

  std::optional<OtherUser> nobody;
  fs::path root;
};

// One standard visit of one pull on the node, to its end with exit status 0.
void VisitOnce(const NodeOptions& options) {
  BbsNode node(options);
  VisitResult result;
  std::string why;
  ASSERT_TRUE(StandardVisit(node, 1, false, result, why)) << why;
  const std::optional<int> status = node.WaitExit(5000);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(ExitCode(*status), 0) << node.ErrorOutput();
}

TEST_P(ReplacedFiles, KeepTheirOwnerAndNoProgramBitsAfterAVisit) {
  NodeOptions options;
  options.node = MakeNodeDir(root / "node1", root / "data", GetParam(), Caller{"Carol", "Dane"});
  const NodeDir& n = options.node;
  // The data directory is open to everyone, as a shared one often is.
  ASSERT_EQ(::chmod(n.data.c_str(), 0777), 0);
  std::vector<fs::path> files = {n.drop.path};
  MakeProgram(n.drop.path, kProgramMode);
  for (const char* name : {"HIGH15.ANS", "HIGH15.ASC"}) {
    MakeProgram(n.data / name, kSharedProgramMode);
    MakeProgram(n.bulletins / name, kProgramMode);
    files.push_back(n.data / name);
    files.push_back(n.bulletins / name);
  }
  ASSERT_NO_FATAL_FAILURE(VisitOnce(options));
  for (const fs::path& p : files) {
    struct stat st {};
    ASSERT_EQ(::lstat(p.c_str(), &st), 0) << p;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << p;
    EXPECT_EQ(st.st_mode & 07111, 0u) << p << " mode " << std::oct << (st.st_mode & 07777);
    EXPECT_NE(st.st_mode & 0600, 0u) << p << " lost its owner's read and write";
    EXPECT_EQ(st.st_uid, nobody->uid) << p << " changed owner";
    EXPECT_EQ(st.st_gid, nobody->gid) << p << " changed group";
    EXPECT_NE(ReadBytes(p).rfind("#!/bin/sh\nid\n", 0), 0u) << p << " was not written";
  }
}

// Every drop file the door writes back by replacing it (the PCBoard records are written in
// place, GTUSER.BBS not at all).
INSTANTIATE_TEST_SUITE_P(EveryReplacedDropFile, ReplacedFiles,
                         ::testing::Values(DropKind::DoorSys, DropKind::UserInfoDat,
                                           DropKind::CallInfoBbs, DropKind::DorInfoDef,
                                           DropKind::SfDoorsDat, DropKind::TriBbsSys),
                         [](const auto& paramInfo) {
                           return std::string(DropKindName(paramInfo.param));
                         });

// A node killed in the middle of writing a bulletin (kill -9) left its temporary files; the
// next visit's bulletins take them away, and nothing else.
TEST(LeftTemporaryFiles, AreRemovedByTheNextVisitsBulletins) {
  const fs::path root = FreshTempDir("cherry-left");
  NodeOptions options;
  options.node = MakeNodeDir(root / "node1", root / "data", DropKind::DoorSys);
  const NodeDir& n = options.node;
  const std::vector<fs::path> left = {n.data / ".HIGH15.ANS.k1LLed00",
                                      n.data / ".HIGH15.ASC.k1LLed00",
                                      n.bulletins / ".HIGH15.ANS.Zz9Yy8Xx"};
  const fs::path unrelated = n.data / ".HIGH15.ANS.notours";
  for (const fs::path& p : left) WriteBytes(p, "half a bulletin");
  WriteBytes(unrelated, "someone's");
  ASSERT_NO_FATAL_FAILURE(VisitOnce(options));
  for (const fs::path& p : left) EXPECT_FALSE(fs::exists(p)) << p;
  EXPECT_TRUE(fs::exists(unrelated));
  EXPECT_TRUE(fs::exists(n.data / "HIGH15.ANS"));
  std::error_code ec;
  fs::remove_all(root, ec);
}

}  // namespace
}  // namespace ct::test
