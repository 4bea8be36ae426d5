// SPDX-License-Identifier: MIT
// Drop files read, changed as a visit changes them, written back and compared byte for byte.
#include "bbs/write_back.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "base/fault.h"
#include "bbs/door_session.h"
#include "bbs/door_sys.h"
#include "bbs/drop_file_io.h"
#include "bbs/drop_file_startup.h"
#include "bbs/pcboard.h"
#include "bbs/users_sys.h"
#include "pcboard_fixture.h"
#include "support/planted_link.h"
#include "support/visit.h"

namespace ct {
namespace {

namespace fs = std::filesystem;
using test::FileBytes;
using test::kWriteBackFixtures;
using test::PcboardStage;

// What a visit changes: time spent, the sysop's keys.
void VisitChanges() {
  // Applied after the read, which would otherwise set these fields again, and before the
  // write-back. The .expected fixtures are compared byte for byte, so a new value here needs
  // matching changes in the ones that store it.
  session.bbs.minutesLeft = 35;
  session.bbs.minutesUsed = 15;
  session.bbs.securityLevel = 21;
  session.bbs.printerOn = -1;
  session.bbs.pageBellOn = 0;
  session.bbs.callerAlarmOn = -1;
}

void MinutesOnly() {
  session.bbs.minutesLeft = 35;
}

void LevelBelowZero() {
  session.bbs.minutesLeft = 35;
  // A negative level has to survive as text in a DORINFO file. The PCBoard byte field, tested
  // further down, stores 0 instead.
  session.bbs.securityLevel = -1;
}

std::set<std::string> DirectoryNames(const fs::path& dir) {
  // A set, because directory_iterator promises no order. Names of subdirectories are included and
  // their contents are not, so a stray temporary file beside the drop file shows up in a
  // comparison.
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  return names;
}

struct TextCase {
  const char* fixture;   // in writeback/; its .expected beside it
  const char* dropName;  // the name the BBS gave it
  // The reader has to suit dropName. It runs first and change second, both on the global session.
  void (*read)();
  void (*change)();
};

// Several fixtures can share one drop name, as three do for DOOR.SYS. The copy is therefore stored
// under dropName, while the result is looked up under the fixture's name.
const TextCase kTextCases[] = {
    {"DOOR52.SYS", "DOOR.SYS", ReadDoorSys, VisitChanges},
    {"DOOR31.SYS", "DOOR.SYS", ReadDoorSys, VisitChanges},
    {"DOOR33.SYS", "DOOR.SYS", ReadDoorSys, VisitChanges},
    {"CALLINFO-3.BBS", "CALLINFO.BBS", ReadCallInfoBbs, VisitChanges},
    {"CALLINFO-5.BBS", "CALLINFO.BBS", ReadCallInfoBbs, VisitChanges},
    {"CALLINFO-6.BBS", "CALLINFO.BBS", ReadCallInfoBbs, VisitChanges},
    {"DORINFO1.DEF", "DORINFO1.DEF", ReadDorInfoDef, MinutesOnly},
    {"DORINFO2.DEF", "DORINFO2.DEF", ReadDorInfoDef, LevelBelowZero},
    {"SFDOORS.DAT", "SFDOORS.DAT", ReadSfDoorsDat, VisitChanges},
    {"TRIBBS.SYS", "TRIBBS.SYS", ReadTriBbsSys, VisitChanges},
    // Lines past the 18 the door knows go back to the BBS as they were.
    {"TRIBBS-20.SYS", "TRIBBS.SYS", ReadTriBbsSys, VisitChanges},
};

TEST(WriteBackTest, TextDropFilesRoundTrip) {
  for (const TextCase& c : kTextCases) {
    SCOPED_TRACE(c.fixture);
    test::Visit visit;
    // The write-back replaces the file it read, so it must work on a copy and never on the fixture
    // itself.
    visit.WriteFile(c.dropName, FileBytes(kWriteBackFixtures + c.fixture));
    session.startup.dropFilePath = (visit.dir / c.dropName).string();
    c.read();
    c.change();
    EXPECT_EQ(WriteBackDropFile(), WriteBackResult::Written);
    EXPECT_EQ(visit.ReadFile(c.dropName),
              FileBytes(kWriteBackFixtures + c.fixture + std::string(".expected")));
    // SETUP.DAT and data belong to the visit itself. A further name would be a file the write-back
    // left behind.
    EXPECT_EQ(DirectoryNames(visit.dir), (std::set<std::string>{c.dropName, "SETUP.DAT", "data"}));
  }
}

TEST(WriteBackTest, UserInfoDatIsWrittenAndItsDoorSysLeftAlone) {
  test::Visit visit;
  const std::string doorSys = FileBytes(kWriteBackFixtures + "DOOR52.SYS");
  visit.WriteFile("DOOR.SYS", doorSys);
  visit.WriteFile("USERINFO.DAT", FileBytes(kWriteBackFixtures + "USERINFO.DAT"));
  session.startup.dropFilePath = (visit.dir / "DOOR.SYS").string();
  ReadDoorSys();
  // The second read decides what is written: from here on both the path and the drop file kind
  // belong to USERINFO.DAT, and DOOR.SYS has only supplied values.
  session.startup.dropFilePath = (visit.dir / "USERINFO.DAT").string();
  ReadUserInfoDat();
  VisitChanges();
  EXPECT_EQ(WriteBackDropFile(), WriteBackResult::Written);
  EXPECT_EQ(visit.ReadFile("USERINFO.DAT"),
            FileBytes(kWriteBackFixtures + "USERINFO.DAT.expected"));
  EXPECT_EQ(visit.ReadFile("DOOR.SYS"), doorSys);
}

// An empty usersSys selects the read through PCBOARD.SYS alone, and expectUsersSys is then not
// looked at. Otherwise USERS.SYS is the drop file, but PCBOARD.SYS and USERS are still rewritten
// and compared.
struct PcboardCase {
  const char* what;
  const char* pcboardSys;        // fixture in pcboard/
  const char* usersSys;          // fixture in pcboard/, or "" for kind 1
  const char* expectPcboardSys;  // expected files in writeback/
  const char* expectUsers;
  const char* expectUsersSys;
};

// The USERS.SYS cases mix the sizes 258 and 285 with the versions 1499, 1500 and 1530, so neither
// can be worked out from the other. These four expect the same PCBOARD.SYS and USERS and differ
// only in USERS.SYS.
const PcboardCase kPcboardCases[] = {
    {"PCBOARD.SYS 128", "pcboard-128.sys", "", "pcboard-128.sys.kind1", "USERS.kind1", ""},
    {"PCBOARD.SYS 148", "pcboard-148.sys", "", "pcboard-148.sys.kind1", "USERS.kind1-record3", ""},
    {"USERS.SYS 1499", "pcboard-128.sys", "users-258-1499.sys", "pcboard-128.sys.kind2",
     "USERS.kind2", "users-258-1499.sys.kind2"},
    {"USERS.SYS 1500", "pcboard-128.sys", "users-285-1500.sys", "pcboard-128.sys.kind2",
     "USERS.kind2", "users-285-1500.sys.kind2"},
    {"USERS.SYS 285 bytes, 1499", "pcboard-128.sys", "users-285-1499.sys", "pcboard-128.sys.kind2",
     "USERS.kind2", "users-285-1499.sys.kind2"},
    {"USERS.SYS 258 bytes, 1530", "pcboard-128.sys", "users-258-1530.sys", "pcboard-128.sys.kind2",
     "USERS.kind2", "users-258-1530.sys.kind2"},
};

TEST(WriteBackTest, PcboardKindsReplaceOnlyTheirFields) {
  for (const PcboardCase& c : kPcboardCases) {
    SCOPED_TRACE(c.what);
    test::Visit visit;
    // The PCBoard records are kept outside the visit, so without this a case would start with
    // those of the case before.
    ResetPcboardRecords();
    PcboardStage stage;
    stage.pcboardSys = c.pcboardSys;
    stage.usersSys = c.usersSys;
    test::Stage(visit, stage);
    const bool usersSys = *c.usersSys != '\0';
    session.startup.dropFilePath = (visit.dir / (usersSys ? "USERS.SYS" : "PCBOARD.SYS")).string();
    usersSys ? ReadUsersSys() : ReadPcboardSys();
    VisitChanges();
    // Two further values that the text formats above are not tested with. The alias only reaches
    // some of the USERS.SYS layouts, as the next test shows.
    session.bbs.timeAdjust = -5;
    session.bbs.aliasName = "LUCKY";
    // Moved after the read, so the reader works with the visit's starting time and the write-back
    // with 10:20:41. The expected files belong to this time.
    visit.fake.clockImpl.Set({1996, 3, 17}, 10, 20, 41);
    EXPECT_EQ(WriteBackDropFile(), WriteBackResult::Written);
    EXPECT_EQ(visit.ReadFile("PCBOARD.SYS"), FileBytes(kWriteBackFixtures + c.expectPcboardSys));
    EXPECT_EQ(visit.ReadFile("USERS"), FileBytes(kWriteBackFixtures + c.expectUsers));
    if (usersSys) {
      EXPECT_EQ(visit.ReadFile("USERS.SYS"), FileBytes(kWriteBackFixtures + c.expectUsersSys));
    }
  }
}

TEST(WriteBackTest, AliasGoesAtOffset259ForVersion1500Only) {
  // Both files have the 285-byte layout and differ in version, so the length alone must not decide
  // whether the alias is written.
  for (const char* fixture : {"users-285-1500.sys", "users-285-1499.sys"}) {
    SCOPED_TRACE(fixture);
    test::Visit visit;
    ResetPcboardRecords();
    PcboardStage stage;
    stage.usersSys = fixture;
    test::Stage(visit, stage);
    session.startup.dropFilePath = (visit.dir / "USERS.SYS").string();
    ReadUsersSys();
    // 259 + 26 = 285, so these bytes are the very end of the longer layout. A 258-byte one has no
    // room for them.
    const std::string before = visit.ReadFile("USERS.SYS").substr(259, 26);
    session.bbs.aliasName = "LUCKY";
    WriteBackDropFile();
    const std::string after = visit.ReadFile("USERS.SYS").substr(259, 26);
    if (std::string(fixture) == "users-285-1500.sys") {
      // The alias is padded with blanks to its full width, 5 + 21 = 26, with no terminating zero.
      EXPECT_EQ(after, "LUCKY" + std::string(21, ' '));
    } else {
      EXPECT_EQ(after, before);
    }
  }
}

TEST(WriteBackTest, FilesNeverGrowPastWhatTheyHad) {
  // A PCBOARD.SYS cut short, and a USERS record number beyond the USERS file.
  test::Visit visit;
  ResetPcboardRecords();
  test::Stage(visit, {});
  // Cutting at 100 bytes keeps the early fields and drops the later ones, so the write-back has to
  // stop at the end of what was there.
  std::string pcboardSys = visit.ReadFile("PCBOARD.SYS").substr(0, 100);
  // The explicit length of 2 is needed because a string built from the bare literal would end at
  // its zero byte.
  pcboardSys.replace(23, 2, std::string("\x07\x00", 2));
  visit.WriteFile("PCBOARD.SYS", pcboardSys);
  const std::string users = visit.ReadFile("USERS");
  session.startup.dropFilePath = (visit.dir / "PCBOARD.SYS").string();
  ReadPcboardSys();
  VisitChanges();
  EXPECT_EQ(WriteBackDropFile(), WriteBackResult::Written);
  const std::string written = visit.ReadFile("PCBOARD.SYS");
  // An assertion and not an expectation: with another size, the field check below would say
  // nothing useful.
  ASSERT_EQ(written.size(), 100u);
  EXPECT_EQ(written.substr(2, 2), "-1");  // printer on: the fields it has are written
  // Writing the missing record would lengthen USERS, so the file has to stay exactly as it was.
  EXPECT_EQ(visit.ReadFile("USERS"), users);
}

TEST(WriteBackTest, ByteFieldsHoldTheirLimitsInsteadOfWrappingAround) {
  // Plain truncation to a byte would store 300 as 44, 256 as 0 and -3 as 253. The second is the
  // worst, turning a high level into the lowest, so values are held at 0 and 255.
  for (const auto& [level, stored] : {std::pair{300, 255}, std::pair{256, 255}, std::pair{-3, 0}}) {
    SCOPED_TRACE(level);
    test::Visit visit;
    ResetPcboardRecords();
    test::Stage(visit, {});
    session.startup.dropFilePath = (visit.dir / "PCBOARD.SYS").string();
    ReadPcboardSys();
    session.bbs.securityLevel = level;
    WriteBackDropFile();
    // Byte 107 of the record that starts at 400. The cast keeps a stored 255 from reading as -1
    // where char is signed.
    EXPECT_EQ(static_cast<unsigned char>(visit.ReadFile("USERS")[400 + 107]), stored);
  }
}

TEST(WriteBackTest, DayNumbers) {
  // Day 1 is 1 January 1900, and 1900 is no leap year. For this date that is 94 * 365 + 23 leap
  // days + 31 + 28 + 15 = 34407.
  EXPECT_EQ(PcboardDayNumber(1994, 3, 15), 34407);
  EXPECT_EQ(YymmddDayNumber("940315"), 34407);
  EXPECT_EQ(YymmddDayNumber("961231"), 35429);
  // The last day before the two-digit year starts over: 100 * 365 + 24 = 36524.
  EXPECT_EQ(YymmddDayNumber("991231"), 36524);
  // Years below 80 are this century's; no date at all stays 0.
  EXPECT_EQ(YymmddDayNumber("250101"), 45657);
  // Taken literally this would be month 0 of the year 2000. Zeros, blanks and an empty string all
  // count as no date.
  EXPECT_EQ(YymmddDayNumber("000000"), 0);
  EXPECT_EQ(YymmddDayNumber("      "), 0);
  EXPECT_EQ(YymmddDayNumber(""), 0);
}

TEST(WriteBackTest, KindsWithoutAWriter) {
  struct Case {
    // A plain number, so that values such as 12 and -1 can be cast to a kind. NothingToWrite
    // stands for a kind that is known but not written back, UnknownKind for a number that is no
    // kind.
    std::int16_t kind;
    WriteBackResult result;
  };
  const Case cases[] = {
      {5, WriteBackResult::NothingToWrite},  {9, WriteBackResult::NothingToWrite},
      {11, WriteBackResult::NothingToWrite}, {0, WriteBackResult::UnknownKind},
      {12, WriteBackResult::UnknownKind},    {-1, WriteBackResult::UnknownKind},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    test::Visit visit;
    session.startup.dropFilePath = (visit.dir / "GTUSER.BBS").string();
    session.bbs.dropFileKind = static_cast<DropFileKind>(c.kind);
    EXPECT_EQ(WriteBackDropFile(), c.result);
    // The path names a file that was never there, so this shows that the write-back does not
    // create one either.
    EXPECT_FALSE(visit.Exists("GTUSER.BBS"));
  }
}

TEST(WriteBackTest, TextFileIsReplacedUnderTheNameThatWasRead) {
  test::Visit visit;
  visit.WriteFile("door.sys", FileBytes(kWriteBackFixtures + "DOOR52.SYS"));
  ::chmod((visit.dir / "door.sys").c_str(), 0640);
  // The configuration names it in upper case.
  session.startup.dropFilePath = (visit.dir / "DOOR.SYS").string();
  ReadDoorSys();
  VisitChanges();
  WriteBackDropFile();
  // Only the lower-case name may remain. Writing to the configured spelling would leave a second
  // file, DOOR.SYS, beside an unchanged door.sys.
  EXPECT_EQ(DirectoryNames(visit.dir), (std::set<std::string>{"door.sys", "SETUP.DAT", "data"}));
  EXPECT_EQ(visit.ReadFile("door.sys"), FileBytes(kWriteBackFixtures + "DOOR52.SYS.expected"));
  struct stat st {};
  ASSERT_EQ(::stat((visit.dir / "door.sys").c_str(), &st), 0);
  // The mask removes the file type bits. A replacement file starts with a mode of its own, so the
  // old 0640 has to be carried over.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(WriteBackTest, LinkedDropFileKeepsItsLink) {
  test::Visit visit;
  visit.WriteFile("node1/real.sys", FileBytes(kWriteBackFixtures + "TRIBBS.SYS"));
  // A relative target is resolved from the directory of the link, so this points into node1 below
  // the visit.
  fs::create_symlink("node1/real.sys", visit.dir / "TRIBBS.SYS");
  session.startup.dropFilePath = (visit.dir / "TRIBBS.SYS").string();
  ReadTriBbsSys();
  VisitChanges();
  WriteBackDropFile();
  // A rename onto the link's own name would put a regular file in its place and leave real.sys
  // with the old contents.
  EXPECT_TRUE(fs::is_symlink(visit.dir / "TRIBBS.SYS"));
  EXPECT_EQ(visit.ReadFile("node1/real.sys"),
            FileBytes(kWriteBackFixtures + "TRIBBS.SYS.expected"));
  // A temporary file made beside the real file and left there would show in this listing.
  EXPECT_EQ(DirectoryNames(visit.dir / "node1"), std::set<std::string>{"real.sys"});
}

TEST(WriteBackTest, FailedWriteIsAFaultAndLeavesNoTemporaryFile) {
  test::Visit visit;
  visit.WriteFile("DOOR.SYS", FileBytes(kWriteBackFixtures + "DOOR52.SYS"));
  session.startup.dropFilePath = (visit.dir / "DOOR.SYS").string();
  ReadDoorSys();
  // The drop file's name now belongs to a directory: the rename into place must fail.
  fs::remove(visit.dir / "DOOR.SYS");
  fs::create_directories(visit.dir / "DOOR.SYS" / "inside");
  try {
    WriteBackDropFile();
    ADD_FAILURE() << "no fault";
  } catch (const Fault& f) {
    EXPECT_EQ(f.location, 803);
  }
  // DOOR.SYS is now the directory made above, and nothing else may have been added by the failed
  // attempt.
  EXPECT_EQ(DirectoryNames(visit.dir), (std::set<std::string>{"DOOR.SYS", "SETUP.DAT", "data"}));

  // A directory that is gone.
  session.startup.dropFilePath = (visit.dir / "gone" / "DOOR.SYS").string();
  // The session still holds what was read from DOOR.SYS and only the path has changed, so the
  // fault comes from the missing directory and not from missing data.
  try {
    WriteBackDropFile();
    ADD_FAILURE() << "no fault";
  } catch (const Fault& f) {
    EXPECT_EQ(f.code, fault::kFileNotFound);
  }
}

// What sits at the drop file's name when the visit ends, put there after it was read.
struct HostileCase {
  const char* name;
  // Creating a device node, or a link that belongs to another user, takes root. Such cases are
  // left out when the test runs without it.
  bool rootOnly;
  int code;  // the fault the write-back ends in
  // Puts it in place of dir/TRIBBS.SYS; returns the path whose file must stay as it was.
  std::function<fs::path(const fs::path& dir, std::optional<test::OtherUser> nobody)> plant;
  // Receives the path that plant returned. Special files are checked by type, since reading a FIFO
  // would block.
  std::function<bool(const fs::path&)> unchanged;
};

TEST(WriteBackTest, ALinkOfAnotherUserOrAFileThatIsNoRegularFileIsNeverWritten) {
  const std::optional<test::OtherUser> nobody = test::NobodyWhenRoot();
  const HostileCase cases[] = {
      {"link to a character device", true, fault::kPathFileAccess,
       [](const fs::path& dir, auto) {
         // The test's own device beside the node directory.
         const fs::path device = dir.parent_path() / "null";
         // An expectation, because the ASSERT macros return without a value and cannot be used in
         // a lambda that returns a path.
         EXPECT_TRUE(test::MakeNullDevice(device));
         test::PlantLink(device, dir / "TRIBBS.SYS");
         return device;
       },
       [](const fs::path& p) { return fs::is_character_file(p); }},
      {"FIFO", false, fault::kPathFileAccess,
       [](const fs::path& dir, auto) {
         ::mkfifo((dir / "TRIBBS.SYS").c_str(), 0666);
         // Here the planted object is itself what must stay, unlike the link cases, which return
         // the target.
         return dir / "TRIBBS.SYS";
       },
       [](const fs::path& p) { return fs::is_fifo(p); }},
      {"directory", false, fault::kPathFileAccess,
       [](const fs::path& dir, auto) {
         fs::create_directories(dir / "TRIBBS.SYS");
         return dir / "TRIBBS.SYS";
       },
       [](const fs::path& p) { return fs::is_directory(p) && fs::is_empty(p); }},
      {"nobody's link in a world-writable sticky node directory", true, fault::kPermissionDenied,
       [](const fs::path& dir, std::optional<test::OtherUser> other) {
         ::chmod(dir.c_str(), 01777);
         // Placed above the node directory, so the listing of that directory at the end still
         // holds TRIBBS.SYS alone.
         const fs::path secret = dir.parent_path() / "root-only.txt";
         // The unnamed stream closes at the end of this statement, so the text is on disk before
         // the mode changes and the link is made.
         std::ofstream(secret) << "secret\n";
         ::chmod(secret.c_str(), 0600);
         // The link belongs to the other user while its target does not. Ownership in a shared
         // sticky directory is what makes this end in kPermissionDenied, where the cases above
         // expect kPathFileAccess.
         test::PlantLink(secret, dir / "TRIBBS.SYS", other);
         return secret;
       },
       [](const fs::path& p) { return test::FileBytes(p.string()) == "secret\n"; }},
  };
  for (const HostileCase& c : cases) {
    if (c.rootOnly && !nobody) continue;
    test::Visit visit;
    const fs::path node = visit.dir / "node1";
    visit.WriteFile("node1/TRIBBS.SYS", FileBytes(kWriteBackFixtures + "TRIBBS.SYS"));
    session.startup.dropFilePath = (node / "TRIBBS.SYS").string();
    ReadTriBbsSys();
    VisitChanges();
    // Comes after the read, which needs a real drop file, and before the planting, since neither a
    // link nor a FIFO can be made under a name that exists.
    fs::remove(node / "TRIBBS.SYS");
    const fs::path kept = c.plant(node, nobody);
    try {
      WriteBackDropFile();
      ADD_FAILURE() << c.name << ": written";
    } catch (const Fault& f) {
      EXPECT_EQ(f.code, c.code) << c.name << ": " << f.what();
    }
    EXPECT_TRUE(c.unchanged(kept)) << c.name;
    // The planted object still holds the name, and no temporary file stands beside it.
    EXPECT_EQ(DirectoryNames(node), std::set<std::string>{"TRIBBS.SYS"}) << c.name;
    ::chmod(node.c_str(), 0755);
  }
}

TEST(WriteBackTest, TheSysopsOwnLinkInASharedDirectoryIsStillWritten) {
  test::Visit visit;
  visit.WriteFile("bbs/real.sys", FileBytes(kWriteBackFixtures + "TRIBBS.SYS"));
  fs::create_directories(visit.dir / "shared");
  ::chmod((visit.dir / "shared").c_str(), 01777);
  // The directory has the same mode 01777 as in the refused case above. The difference is that the
  // test's own user makes this link, so it is followed.
  fs::create_symlink("../bbs/real.sys", visit.dir / "shared" / "TRIBBS.SYS");
  session.startup.dropFilePath = (visit.dir / "shared" / "TRIBBS.SYS").string();
  ReadTriBbsSys();
  VisitChanges();
  WriteBackDropFile();
  EXPECT_TRUE(fs::is_symlink(visit.dir / "shared" / "TRIBBS.SYS"));
  EXPECT_EQ(visit.ReadFile("bbs/real.sys"), FileBytes(kWriteBackFixtures + "TRIBBS.SYS.expected"));
}

// The door runs as another user than the BBS: the node directory is not the door's to
// write, the drop file is. It is rewritten where it is, not refused with error 70.
TEST(WriteBackTest, ADropFileInADirectoryTheDoorMayNotWriteIsRewrittenInPlace) {
  const std::optional<test::OtherUser> nobody = test::NobodyWhenRoot();
  // Root is not bound by the mode of a directory, so without another user to switch to the
  // situation cannot be set up.
  if (!nobody && ::geteuid() == 0) GTEST_SKIP() << "root without the user nobody";
  test::Visit visit;
  const fs::path node = visit.dir / "node1";
  visit.WriteFile("node1/TRIBBS.SYS", FileBytes(kWriteBackFixtures + "TRIBBS.SYS"));
  session.startup.dropFilePath = (node / "TRIBBS.SYS").string();
  ReadTriBbsSys();
  VisitChanges();
  if (nobody) {
    // Only the file changes hands. The directory stays root's, so the child can write the file but
    // cannot create or rename anything beside it.
    ASSERT_EQ(::chown((node / "TRIBBS.SYS").c_str(), nobody->uid, nobody->gid), 0);
  }
  ::chmod(node.c_str(), 0555);
  // No exit status is negative, so this cannot be mistaken for a result.
  int code = -1;
  if (nobody) {
    // Giving up root cannot be undone within a process, so a child does it and the test itself
    // keeps its rights.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The group goes first: once the user id has changed, the process may no longer change its
      // group. Status 200 marks a failed switch, apart from the fault codes.
      if (::setgid(nobody->gid) != 0 || ::setuid(nobody->uid) != 0) ::_exit(200);
      try {
        // The child reports through its exit status and leaves with _exit, so neither the
        // destructors nor the rest of the test run a second time on the shared directory.
        WriteBackDropFile();
      } catch (const Fault& f) {
        ::_exit(f.code);
      }
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    code = WEXITSTATUS(status);
  } else {
    // Without root, mode 0555 binds even the owner of the directory, so the write-back can run in
    // this process.
    try {
      WriteBackDropFile();
      code = 0;
    } catch (const Fault& f) {
      code = f.code;
    }
  }
  ::chmod(node.c_str(), 0755);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(visit.ReadFile("node1/TRIBBS.SYS"),
            FileBytes(kWriteBackFixtures + "TRIBBS.SYS.expected"));
  // Rewriting in place needs no temporary file in the node directory, and none may appear.
  EXPECT_EQ(DirectoryNames(node), std::set<std::string>{"TRIBBS.SYS"});
}

// The PCBoard kinds write their records in place: only into a regular file.
TEST(WriteBackTest, AnInPlaceRecordWriteTakesOnlyARegularFile) {
  test::Visit visit;
  ASSERT_EQ(::mkfifo((visit.dir / "PCBOARD.SYS").c_str(), 0666), 0);
  try {
    // Called directly, with no read before it. The last argument is the place, which has to come
    // back as the location of the fault. Opening a FIFO only for writing can block while nobody
    // reads it, so a missing type check may show as a hang instead of a failure.
    WriteInPlace((visit.dir / "PCBOARD.SYS").string(), 0, "-1", 801);
    ADD_FAILURE() << "written";
  } catch (const Fault& f) {
    EXPECT_EQ(f.code, fault::kPathFileAccess);
    EXPECT_EQ(f.location, 801);
  }
  EXPECT_TRUE(fs::is_fifo(visit.dir / "PCBOARD.SYS"));
}

}  // namespace
}  // namespace ct
