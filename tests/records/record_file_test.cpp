// SPDX-License-Identifier: MIT
// The fixed-record file unit: counting, reading, writing, faults and the lock other nodes see.
#include "records/record_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <vector>

#include "base/fault.h"
#include "support/planted_link.h"
#include "support/visit.h"

namespace ct::test {
namespace {

// A local run as start-up leaves it; the fake clock says 03-17-1996, 10:00.
class RecordFileTest : public ::testing::Test {
 protected:
  RecordFileTest() { LocalStartUp(visit, "Jane Caller"); }

  Visit visit;
};

using test::NobodyWhenRoot;
using test::OtherUser;
using test::PlantLink;

int FaultCode(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const Fault& f) {
    return f.code;
  }
  return 0;
}

TEST_F(RecordFileTest, CountsWholeRecordsAndReadsAndWritesByNumber) {
  const std::string path = "data/T.DAT";
  EXPECT_EQ(CountRecords(path, 10), 0);  // created empty
  EXPECT_TRUE(visit.Exists(path));
  visit.WriteFile(path, "AAAAAAAAAABBBBBBBBBBccc");
  EXPECT_EQ(CountRecords(path, 10), 2);
  EXPECT_EQ(ReadRecord(path, 10, 2), "BBBBBBBBBB");
  EXPECT_EQ(AppendRecord(path, 10, "CC"), 3);  // padded, over the partial record
  WriteRecord(path, 10, 1, "a record longer than ten");
  EXPECT_EQ(visit.ReadFile(path), "a record lBBBBBBBBBBCC        ");
}

TEST_F(RecordFileTest, ErrorsBecomeFaults) {
  const std::string path = "data/T.DAT";
  visit.WriteFile(path, "AAAAAAAAAABBB");
  EXPECT_EQ(FaultCode([&] { ReadRecord(path, 10, 2); }), fault::kInputPastEnd);
  EXPECT_EQ(FaultCode([&] { ReadRecord(path, 10, 0); }), fault::kBadRecordNumber);
  EXPECT_EQ(FaultCode([&] { WriteRecord(path, 10, 0, "x"); }), fault::kBadRecordNumber);
  EXPECT_EQ(FaultCode([&] { CountRecords("no-such-dir/T.DAT", 10); }), fault::kFileNotFound);
  EXPECT_EQ(visit.ReadFile(path), "AAAAAAAAAABBB");
}

// What another process finds when it asks whether it could lock the whole file for writing:
// F_UNLCK when it could, otherwise the kind of lock in its way.
short LockSeenByAnotherNode(const std::string& path) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(path.c_str(), O_RDWR);
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    if (fd < 0 || fcntl(fd, F_GETLK, &probe) != 0) _exit(99);
    _exit(probe.l_type);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? static_cast<short>(WEXITSTATUS(status)) : -1;
}

TEST_F(RecordFileTest, ARecordThatDoesNotFitOnTheDiskLeavesNoPartOfItBehind) {
  const std::string path = "data/T.DAT";
  visit.WriteFile(path, "AAAAAAAAAABBBBBBBBBB");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Room for half a record more: the disk fills in the middle of the append.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit room{25, 25};
    setrlimit(RLIMIT_FSIZE, &room);
    _exit(FaultCode([&] { AppendRecord(path, 10, "CCCCCCCCCC"); }));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 61);  // Disk Full
  EXPECT_EQ(visit.ReadFile(path), "AAAAAAAAAABBBBBBBBBB");
}

// A shared data directory: another local user plants PLAYERS.DAT as a link to a file of
// root's, or puts a FIFO, a device or a directory there. No node writes through it or
// waits on it; the fault says why.
TEST_F(RecordFileTest, ARecordFileOpensOnlyAsARegularFileAndThroughNoStrangersLink) {
  const std::optional<OtherUser> nobody = NobodyWhenRoot();
  const std::filesystem::path data = visit.dir / "data";
  const std::filesystem::path secret = visit.dir / "root-only.txt";
  visit.WriteFile("root-only.txt", "secret\n");
  ::chmod(secret.c_str(), 0600);
  struct Case {
    const char* name;
    int code;
    std::function<void(const std::string&)> plant;
  };
  std::vector<Case> cases = {
      {"FIFO", fault::kPathFileAccess,
       [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0); }},
      {"directory", fault::kPathFileAccess,
       [](const std::string& p) { std::filesystem::create_directories(p); }},
  };
  // The test's own device: a node that wrote into it would harm no device of the system.
  if (test::MakeNullDevice(visit.dir / "null")) {
    cases.push_back({"link to a device", fault::kPathFileAccess,
                     [&](const std::string& p) { ASSERT_TRUE(PlantLink(visit.dir / "null", p)); }});
  }
  if (nobody) {
    cases.push_back({"nobody's link", fault::kPermissionDenied,
                     [&](const std::string& p) { ASSERT_TRUE(PlantLink(secret, p, nobody)); }});
  }
  ::chmod(data.c_str(), 01777);
  for (const Case& c : cases) {
    const std::string path = (data / (std::string(c.name) + ".DAT")).string();
    c.plant(path);
    for (const RecordAccess access : {RecordAccess::Read, RecordAccess::Write}) {
      EXPECT_EQ(FaultCode([&] { LockedRecordFile file(path, 10, access); }), c.code) << c.name;
    }
    EXPECT_EQ(FaultCode([&] { AppendRecord(path, 10, "CCCCCCCCCC"); }), c.code) << c.name;
  }
  EXPECT_EQ(visit.ReadFile("root-only.txt"), "secret\n");
  ::chmod(data.c_str(), 0755);

  // The node's own link, in the same directory, is followed.
  visit.WriteFile("elsewhere.dat", "");
  ASSERT_TRUE(PlantLink(visit.dir / "elsewhere.dat", data / "OWN.DAT"));
  ::chmod(data.c_str(), 01777);
  EXPECT_EQ(AppendRecord((data / "OWN.DAT").string(), 10, "CCCCCCCCCC"), 1);
  ::chmod(data.c_str(), 0755);
  EXPECT_EQ(visit.ReadFile("elsewhere.dat"), "CCCCCCCCCC");
}

TEST_F(RecordFileTest, TheWholeFileIsLockedForTheLifeOfATransaction) {
  const std::string path = "data/T.DAT";
  {
    LockedRecordFile file(path, 10, RecordAccess::Write);
    EXPECT_EQ(LockSeenByAnotherNode(path), F_WRLCK);
  }
  EXPECT_EQ(LockSeenByAnotherNode(path), F_UNLCK);
  {
    const LockedRecordFile file(path, 10, RecordAccess::Read);
    EXPECT_EQ(LockSeenByAnotherNode(path), F_RDLCK);
  }
  EXPECT_EQ(LockSeenByAnotherNode(path), F_UNLCK);
}

}  // namespace
}  // namespace ct::test
