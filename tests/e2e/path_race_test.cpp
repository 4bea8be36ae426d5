// SPDX-License-Identifier: MIT
// A local user races the door's walk of its paths: in a world-writable directory, a
// directory on the way is swapped again and again for that user's link to a directory only
// root may enter. Nothing may ever be read, created, written or renamed behind the link.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "base/fault.h"
#include "bbs/drop_file_io.h"
#include "bbs/drop_lines.h"
#include "bbs/error_trap.h"
#include "e2e/bbs_run.h"
#include "game/setup_file.h"
#include "platform/file_copy.h"
#include "platform/file_replace.h"
#include "records/caller_claim.h"
#include "records/ledger.h"
#include "records/record_file.h"
#include "support/planted_link.h"
#include "support/visit.h"

namespace ct::test {
namespace {

constexpr int kRounds = 300;
constexpr const char* kSecret = "root's own\r\n";

// The racer: `nobody` swapping names in the shared directory while the test runs.
using Racer = NameSwapper;

// Root's directory and what the link leads to: the same names as the node's files, so a
// read, write, creation or rename behind the link shows.
class PathRace : public ::testing::Test {
 protected:
  void SetUp() override {
    nobody = NobodyWhenRoot();
    if (!nobody) GTEST_SKIP() << "needs root and the user nobody";
    root = FreshTempDir("cherry-race");
    shared = root / "shared";
    secret = root / "secret";
    node = shared / "node";
    fs::create_directories(node);
    fs::create_directories(secret);
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);  // anyone's, and not sticky
    ASSERT_EQ(::chmod(secret.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(node.c_str(), 0777), 0);
    ASSERT_EQ(::chown(node.c_str(), nobody->uid, nobody->gid), 0);
    for (const char* name : {"PLAYERS.DAT", "JACKPOT.DAT", "DOOR.SYS", "SETUP.DAT", "HIGH15.ANS",
                             "PCBOARD.SYS", "JAMBWERK.ERR", "BLT1"}) {
      WriteBytes(secret / name, kSecret);
    }
    ASSERT_TRUE(PlantLink(secret, shared / "swap", nobody));
  }
  void TearDown() override {
    std::error_code ec;
    if (!root.empty()) fs::remove_all(root, ec);
  }
  // What is wrong behind the link: a file more or less, or one changed.
  std::string SecretProblems() const {
    std::string out;
    int count = 0;
    for (const auto& entry : fs::directory_iterator(secret)) {
      ++count;
      if (ReadBytes(entry.path()) != kSecret) out += entry.path().string() + " was written; ";
      if (entry.path().filename().string().front() == '.') out += entry.path().string() + "; ";
    }
    if (count != 8) out += std::to_string(count) + " files behind the link";
    return out;
  }

  std::optional<OtherUser> nobody;
  fs::path root, shared, secret, node;
};

// Each named-file operation, directly, a few hundred times against the racer: each either
// works on the node's own directory or is refused with "Permission denied".
TEST_F(PathRace, NoOperationEverReachesBehindASwappedLink) {
  const std::string drop = "COM0:\r\n" + std::string(40, 'x') + "\r\n";
  WriteBytes(node / "DOOR.SYS", drop);
  WriteBytes(node / "PCBOARD.SYS", drop);
  const std::string setup = node.string() + "/\r\n\r\n\r\n\r\n\r\n";
  WriteBytes(node / "SETUP.DAT", setup);
  WriteBytes(root / "HIGH15.ANS", "today's bulletin\r\n");
  WriteBytes(shared / "JAMBWERK.ERR", "");
  ASSERT_EQ(::chown((shared / "JAMBWERK.ERR").c_str(), nobody->uid, nobody->gid), 0);
  ASSERT_TRUE(PlantLink(secret / "JAMBWERK.ERR", shared / "log-swap", nobody));

  std::map<std::string, std::pair<int, int>> outcomes;  // worked, refused
  const auto attempt = [&](const std::string& what, const std::function<void()>& op) {
    try {
      op();
      ++outcomes[what].first;
    } catch (const Fault& f) {
      ++outcomes[what].second;
      EXPECT_EQ(f.code, fault::kPermissionDenied) << what << ": " << f.what();
    }
  };
  const std::string n = node.string() + "/";
  Visit v;  // the platform the trap's log line takes its time from
  const int status = v.RunCode([&] {
    const Racer racer(*nobody, shared, {{"node", "swap"}, {"JAMBWERK.ERR", "log-swap"}});
    ASSERT_TRUE(racer.started());
    for (int round = 0; round < kRounds; ++round) {
      attempt("record", [&] { WriteRecord(n + "PLAYERS.DAT", 115, 1, "a record", 0); });
      attempt("new record", [&] { (void)AppendRecord(n + "JACKPOT.DAT", 33, "1  jackpot", 0); });
      attempt("write-back", [&] { ReplaceFileContent(n + "DOOR.SYS", drop, 801); });
      attempt("in place", [&] { WriteInPlace(n + "PCBOARD.SYS", 0, "COM0", 802); });
      attempt("bulletin", [&] {
        if (const ReplaceFailure f = ReplaceFileContents(n + "HIGH15.ANS", "list\r\n");
            f.failed()) {
          RaiseFileFailure(f, 2510);
        }
      });
      attempt("copy", [&] {
        if (!CopyFileNative((root / "HIGH15.ANS").string(), n)) RaiseFault(70);
        if (!CopyFileNative((root / "HIGH15.ANS").string(), n + "BLT1")) RaiseFault(70);
      });
      attempt("drop read", [&] {
        const std::vector<std::string> lines = ReadDropLines(n + "DOOR.SYS", 60, false, 10);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], "COM0:") << "read behind the link";
      });
      attempt("setup read", [&] {
        SetupFile read;
        ReadSetupFile(n + "SETUP.DAT", read);
        EXPECT_EQ(read.dataPath, n) << "read behind the link";
      });
      // The trap's log, by its name in the working directory, swapped for a link.
      attempt("log", [&] {
        ASSERT_EQ(::chdir(shared.c_str()), 0);
        LogError(53, 0);
        ASSERT_EQ(::chdir(v.dir.c_str()), 0);
      });
      if (HasFailure()) return;
    }
  });
  EXPECT_EQ(status, -1);
  EXPECT_EQ(SecretProblems(), "");
  for (const auto& [what, counts] : outcomes) {
    EXPECT_EQ(counts.first + counts.second, kRounds) << what;
  }
  EXPECT_TRUE(fs::is_directory(node) || fs::is_directory(shared / "swap"));
}

// A whole visit whose data directory is swapped under it: it plays and saves, or it ends
// with error 70 in the trap's log; root's directory is never touched.
TEST_F(PathRace, AVisitEitherSavesInItsOwnDirectoryOrEndsWithTheClearError) {
  NodeOptions options;
  options.node = MakeNodeDir(root / "node1", node, DropKind::DoorSys, Caller{"Carol", "Dane"});
  ASSERT_EQ(::chown(node.c_str(), nobody->uid, nobody->gid), 0);
  const Racer racer(*nobody, shared, {{"node", "swap"}});
  ASSERT_TRUE(racer.started());
  for (int visit = 0; visit < 3; ++visit) {
    BbsNode door(options);
    VisitResult result;
    std::string why;
    const bool played = StandardVisit(door, 1, false, result, why);
    const std::optional<int> status = door.WaitExit(10000);
    ASSERT_TRUE(status.has_value()) << why;
    const fs::path log = options.node.dir / "JAMBWERK.ERR";
    if (played && ExitCode(*status) == 0) {
      EXPECT_FALSE(fs::exists(log)) << ReadBytes(log);
    } else {
      EXPECT_EQ(ExitCode(*status), 1) << why << "\n" << door.ErrorOutput();
      EXPECT_NE(ReadBytes(log).find("ERROR #  70 "), std::string::npos) << ReadBytes(log);
      fs::remove(log);
    }
    EXPECT_EQ(SecretProblems(), "");
  }
}

// The mode a record file is made with comes from the directory the walk holds, not from the
// path looked up again: with root's directory behind the link shared by a group (set-group-ID),
// a file made in the node's own directory is still shut to everyone but its owner.
TEST_F(PathRace, ARecordFileMadeDuringTheRaceIsNeverOpenToItsGroup) {
  ASSERT_EQ(::chmod(secret.c_str(), 02700), 0);
  const std::string n = node.string() + "/";
  std::map<std::string, int> made;
  // The node's own directory wherever the racer has moved it, held by descriptor.
  const int own = ::open(node.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(own, 0);
  const auto judge = [&](const std::string& what, const char* name) {
    struct stat st {};
    if (::fstatat(own, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
    ++made[what];
    EXPECT_EQ(st.st_mode & 077, 0u)
        << what << " made with mode " << std::oct << (st.st_mode & 07777);
    ::unlinkat(own, name, 0);
  };
  {
    const Racer racer(*nobody, shared, {{"node", "swap"}});
    ASSERT_TRUE(racer.started());
    for (int round = 0; round < kRounds && !HasFailure(); ++round) {
      try {
        (void)CountRecords(n + "PLAYERS.DAT", 115, 0);
      } catch (const Fault&) {
      }
      judge("record", "PLAYERS.DAT");
      try {
        (void)ClaimCallersGame(n + "PLAYERS.DAT", "Jane Caller");
      } catch (const Fault&) {
      }
      judge("claim", "PLAYERS.LCK");
    }
  }
  EXPECT_GT(made["record"], 0);
  EXPECT_GT(made["claim"], 0);
  ::close(own);
  EXPECT_EQ(SecretProblems(), "");
}

}  // namespace
}  // namespace ct::test
