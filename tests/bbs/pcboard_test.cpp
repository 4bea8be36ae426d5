// SPDX-License-Identifier: MIT
// PCBOARD.SYS, USERS.SYS, PCBOARD.DAT and the USERS record read into the session.
#include "bbs/pcboard.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "base/fault.h"
#include "bbs/door_session.h"
#include "bbs/drop_file_startup.h"
#include "expect_fields.h"
#include "pcboard_fixture.h"
#include "support/fixed_text.h"
#include "support/visit.h"

namespace ct {
namespace {

using test::Padded;
using test::PcboardStage;

// The PCBoard records start-up kept in the session's pass-through.
const PcboardRecords& Kept() {
  // std::get throws std::bad_variant_access when dropFields holds another format's fields, so a
  // reader that stored nothing of PCBoard's fails the test here. The result refers into the global
  // session, so a later read changes what it shows.
  return std::get<PcboardFields>(session.dropFields).records;
}

// A visit with the PCBoard files staged and the drop-file path set as a configuration gives it.
struct PcboardVisit {
  // The visit member is built before this body runs, so its directory exists when Stage writes
  // into it. dropName sets only the configured path. It need not match a staged name, and the
  // lower-case test relies on that.
  explicit PcboardVisit(const PcboardStage& stage = {},
                        const std::string& dropName = "PCBOARD.SYS") {
    // Runs for each visit, so a test that loops over cases starts every pass from the reset and
    // not from the records of the case before.
    ResetPcboardRecords();
    test::Stage(visit, stage);
    session.startup.dropFilePath = (visit.dir / dropName).string();
  }
  test::Visit visit;
};

TEST(PcboardSysTest, FillsTheSessionFromPcboardSysPcboardDatAndTheUsersRecord) {
  PcboardVisit pv;
  ReadPcboardSys();
  EXPECT_EQ(session.bbs.dropFileKind, DropFileKind::PcboardSys);
  // Two values are derived, not copied: the logon minute 600 is 10:00 counted from midnight, and
  // the download allowance is stored in units of 1024 bytes, so 40 becomes 40960.
  test::ExpectFields({
      // PCBOARD.SYS
      FIELD(bbs.displayOn, "-1"),
      FIELD(bbs.printerOn, "0"),
      FIELD(bbs.pageBellOn, "-1"),
      FIELD(bbs.callerAlarmOn, "0"),
      FIELD(bbs.sysopFlagText, ""),
      FIELD(bbs.errorCorrecting, "1"),
      DROP(PcboardFields, graphicsText, "Y"),
      FIELD(bbs.graphicsOn, "-1"),
      DROP(PcboardFields, nodeChatText, "A"),
      FIELD(bbs.portSpeedText, "38400"),
      FIELD(bbs.connectSpeedText, "14400"),
      FIELD(bbs.userRecordNumber, "2"),
      FIELD(bbs.isSysop, "0"),
      FIELD(bbs.firstName, "JOHN"),
      FIELD(bbs.password, "SECRET"),
      FIELD(bbs.logonMinute, "600"),
      FIELD(bbs.minutesUsed, "5"),
      FIELD(bbs.logonTimeText, "10:00"),
      FIELD(bbs.timeAllowed, "60"),
      FIELD(bbs.downloadBytesAllowed, "40960"),
      DROP(PcboardFields, conferenceText, std::string(1, '\0')),
      DROP(PcboardFields, languageText, ".FRE"),
      FIELD(bbs.userName, "JOHN Q PUBLIC"),
      FIELD(bbs.minutesLeftAtStart, "45"),
      FIELD(bbs.nodeNumber, "3"),
      FIELD(bbs.commPort, "2"),
      // PCBOARD.DAT
      DROP(PcboardFields, pcboardDatPath, (pv.visit.dir / "PCBOARD.DAT").string()),
      DROP(PcboardFields, usersFilePath, (pv.visit.dir / "USERS").string()),
      // USERS record 2
      FIELD(bbs.city, "SPRINGFIELD, IL"),
      FIELD(bbs.dataPhone, "217-555-1212"),
      FIELD(bbs.homePhone, "217-555-3434"),
      FIELD(bbs.lastCallDate, "03-15-94"),
      FIELD(bbs.expertModeText, "Y"),
      FIELD(bbs.defaultProtocol, "Z"),
      FIELD(bbs.lastScanDate, "940301"),
      FIELD(bbs.securityLevel, "20"),
      FIELD(bbs.timesOn, "57"),
      FIELD(bbs.pageLength, "23"),
      FIELD(bbs.totalUploads, "12"),
      FIELD(bbs.totalDownloads, "-2"),
      FIELD(bbs.commentText, Padded("Likes slots", 30)),
      FIELD(bbs.elapsedTimeOn, "17"),
      FIELD(bbs.expirationDate, "961231"),
  });
  EXPECT_EQ(Kept().pcboardSys, pv.visit.ReadFile("PCBOARD.SYS"));
  // Record numbers count from 1 and a record is 400 bytes, so record 2 starts at (2 - 1) * 400 =
  // 400.
  EXPECT_EQ(Kept().usersRecord, pv.visit.ReadFile("USERS").substr(400, 400));
  EXPECT_TRUE(Kept().usersRecordInFile);
}

// The connect speed takes five bytes, offsets 18 to 22, directly before the user record number at
// 23. A longer word such as TELNET therefore arrives as TELNE and has to be accepted in that form.
TEST(PcboardSysTest, LongerRecordWithNulPaddingAndACutSpeedWord) {
  PcboardStage stage;
  stage.pcboardSys = "pcboard-148.sys";
  PcboardVisit pv(stage);
  ReadPcboardSys();
  test::ExpectFields({
      FIELD(bbs.sysopFlagText, ""),
      FIELD(bbs.connectSpeedText, "TELNE"),
      FIELD(bbs.firstName, "ANN"),
      FIELD(bbs.password, "PW3"),
      FIELD(bbs.userName, "ANN BAKER"),
      DROP(PcboardFields, nodeChatText, std::string(1, '\0')),
      FIELD(bbs.downloadBytesAllowed, "102400"),
      FIELD(bbs.minutesLeftAtStart, "80"),
      FIELD(bbs.nodeNumber, "12"),
      FIELD(bbs.commPort, "1"),
      FIELD(bbs.userRecordNumber, "3"),
      FIELD(bbs.city, "DUBUQUE, IA"),
      FIELD(bbs.securityLevel, "15"),
  });
  // Record 1 is the first 128 bytes; the rest of the file is not the door's.
  EXPECT_EQ(Kept().pcboardSys, pv.visit.ReadFile("PCBOARD.SYS").substr(0, 128));
}

// Each case overwrites one spot of the default PCBOARD.SYS and checks the single field that
// depends on it. Strings that hold a NUL are built with an explicit length, since a plain literal
// would end at the NUL.
TEST(PcboardSysTest, ByteLevelEdgeCases) {
  struct Case {
    const char* what;
    std::size_t offset;
    std::string bytes;
    test::FieldExpect expect;
  };
  // The same character means different things by position: "2" is 0x32, so as the node byte it
  // gives 50, while as the port byte it gives 2. Words are stored low byte first: FF 7F is 32767,
  // and 32767 * 1024 = 33553408, which no 16-bit field could hold.
  const Case cases[] = {
      {"Local is upper-cased", 18, "Local", FIELD(bbs.connectSpeedText, "LOCAL")},
      {"the node byte is binary", 111, "2", FIELD(bbs.nodeNumber, "50")},
      {"the port byte is a digit", 125, "2", FIELD(bbs.commPort, "2")},
      {"or the binary port 1 to 8", 125, std::string(1, '\x03'), FIELD(bbs.commPort, "3")},
      {"binary 8 is the last", 125, std::string(1, '\x08'), FIELD(bbs.commPort, "8")},
      {"binary 9 is no port", 125, std::string(1, '\x09'), FIELD(bbs.commPort, "0")},
      {"nor is binary 0", 125, std::string(1, '\0'), FIELD(bbs.commPort, "0")},
      {"record 1 is the sysop", 23, std::string("\x01\x00", 2), FIELD(bbs.isSysop, "1")},
      {"graphics other than Y", 11, "7", DROP(PcboardFields, graphicsText, "N")},
      {"error correction off", 9, " 0", FIELD(bbs.errorCorrecting, "0")},
      {"download allowance in 32 bits", 63, std::string("\xff\x7f", 2),
       FIELD(bbs.downloadBytesAllowed, "33553408")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new visit for each case stages the files again, so one case's patch never reaches the
    // next.
    PcboardVisit pv;
    test::Patch(pv.visit, "PCBOARD.SYS", c.offset, c.bytes);
    ReadPcboardSys();
    test::ExpectFields({c.expect});
  }
}

TEST(PcboardSysTest, LastCallDateIsTurnedFromYymmddIntoMmDdYy) {
  PcboardVisit pv;
  // Offset 400 is the start of record 2, the one PCBOARD.SYS points to, and 87 is the place of the
  // date within the record. Patching another record would leave the result unchanged.
  test::Patch(pv.visit, "USERS", 400 + 87, "940315");
  ReadPcboardSys();
  EXPECT_EQ(session.bbs.lastCallDate, "03-15-94");
}

TEST(PcboardSysTest, SysopFlagFromPcboardDatLine78) {
  struct Case {
    std::string flag;
    std::string line78;
    std::string expected;
  };
  const Case cases[] = {
      {" ", "-1", "X"},   {" ", "0", ""}, {"N", "-1", "N"}, {std::string(1, '\0'), "-1", "X"},
      {" ", " -1 ", "X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("flag '" + c.flag + "' line 78 '" + c.line78 + "'");
    PcboardStage stage;
    stage.line78 = c.line78;
    PcboardVisit pv(stage);
    // The patch must come after the visit has staged its files and before the read. Byte 8 is the
    // sysop flag.
    test::Patch(pv.visit, "PCBOARD.SYS", 8, c.flag);
    ReadPcboardSys();
    EXPECT_EQ(session.bbs.sysopFlagText, c.expected);
  }
}

// With no PCBOARD.DAT in the drop file's directory, the environment variable is the one route to
// it. Both readers are run because each has to look the file up.
TEST(PcboardSysTest, PcbdatNamesPcboardDatForBothKinds) {
  for (const char* drop : {"PCBOARD.SYS", "USERS.SYS"}) {
    SCOPED_TRACE(drop);
    PcboardStage stage;
    stage.datName = "";  // none beside the drop file
    // Staged on both passes, though just the USERS.SYS pass reads it.
    stage.usersSys = "users-258-1499.sys";
    PcboardVisit pv(stage, drop);
    const std::string elsewhere = (pv.visit.dir / "conf" / "MAIN.DAT").string();
    pv.visit.WriteFile("conf/MAIN.DAT",
                       test::PcboardDat((pv.visit.dir / "USERS").string(), "0", 125));
    pv.visit.fake.env["PCBDAT"] = elsewhere;
    if (std::string(drop) == "PCBOARD.SYS") {
      ReadPcboardSys();
    } else {
      ReadUsersSys();
    }
    EXPECT_EQ(std::get<PcboardFields>(session.dropFields).pcboardDatPath, elsewhere);
    EXPECT_EQ(session.bbs.lastCallDate, "03-15-94");  // the USERS record was found through it
  }
}

TEST(PcboardSysTest, LowerCaseFileNamesAreFound) {
  PcboardStage stage;
  stage.pcboardSysName = "pcboard.sys";
  stage.datName = "pcboard.dat";
  stage.usersName = "users";
  stage.usersSys = "users-285-1500.sys";
  stage.usersSysName = "users.sys";
  for (const char* drop : {"PCBOARD.SYS", "USERS.SYS"}) {
    SCOPED_TRACE(drop);
    stage.line29 = "";
    PcboardVisit pv(stage, drop);
    // PCBOARD.DAT names the USERS file in upper case, as a DOS-era sysop types it.
    pv.visit.WriteFile("pcboard.dat",
                       test::PcboardDat((pv.visit.dir / "USERS").string(), "0", 125));
    if (std::string(drop) == "PCBOARD.SYS") {
      ReadPcboardSys();
      EXPECT_EQ(Kept().pcboardSysPath, (pv.visit.dir / "pcboard.sys").string());
    } else {
      ReadUsersSys();
      EXPECT_EQ(Kept().pcboardSysPath, (pv.visit.dir / "pcboard.sys").string());
      EXPECT_EQ(Kept().usersSysPath, (pv.visit.dir / "users.sys").string());
      // The alias is found in USERS.SYS alone, so this shows that the lower-case file was really
      // read.
      EXPECT_EQ(session.bbs.aliasName, "SLOTKING");
    }
    EXPECT_EQ(Kept().usersPath, (pv.visit.dir / "users").string());
    EXPECT_EQ(session.bbs.city, "SPRINGFIELD, IL");
  }
}

// The numbers are 9, 0 and FF FF. Record 9 would start at 8 * 400 = 3200, past the end of the
// fixture, and 0 comes before the first record. None of them may raise a fault: the read goes on
// with a blank record, and usersRecordInFile tells later code that there is no place in the file
// for it.
TEST(PcboardSysTest, UsersRecordBeyondTheFileReadsBlankAndZero) {
  for (const std::string& number :
       {std::string("\x09\x00", 2), std::string("\x00\x00", 2), std::string("\xff\xff", 2)}) {
    PcboardVisit pv;
    test::Patch(pv.visit, "PCBOARD.SYS", 23, number);
    ReadPcboardSys();
    EXPECT_FALSE(Kept().usersRecordInFile);
    // Blank text is treated in two ways: city and phone are trimmed to nothing, while expert mode
    // keeps its one blank and the dates keep all six.
    test::ExpectFields({
        FIELD(bbs.city, ""),
        FIELD(bbs.homePhone, ""),
        FIELD(bbs.securityLevel, "0"),
        FIELD(bbs.timesOn, "0"),
        FIELD(bbs.totalDownloads, "0"),
        FIELD(bbs.elapsedTimeOn, "0"),
        FIELD(bbs.expertModeText, " "),
        FIELD(bbs.lastScanDate, "      "),
        FIELD(bbs.expirationDate, "      "),
    });
  }
}

// Blanks and NULs both count as empty here. The run ends with status 1, and the unmoved clock
// proves that this message is shown without the wait that follows an unreadable PCBOARD.SYS.
TEST(PcboardSysTest, EmptyConnectSpeedEndsTheRunAtOnce) {
  for (const char* drop : {"PCBOARD.SYS", "USERS.SYS"}) {
    SCOPED_TRACE(drop);
    PcboardStage stage;
    stage.usersSys = "users-258-1499.sys";
    PcboardVisit pv(stage, drop);
    // The length 5 is needed because the text has a NUL inside it; it also fills the field exactly
    // and leaves the record number behind it alone.
    test::Patch(pv.visit, "PCBOARD.SYS", 18, std::string("  \0  ", 5));
    const std::int64_t before = pv.visit.fake.clockImpl.MonotonicMs();
    // The reader is passed as a function, so RunCode can catch the end of the run and return its
    // exit status instead of the test ending with it.
    const int status =
        pv.visit.RunCode(std::string(drop) == "PCBOARD.SYS" ? ReadPcboardSys : ReadUsersSys);
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(test::LocalScreenShows(pv.visit, "PCBOARD.SYS gives no connect speed"));
    EXPECT_EQ(pv.visit.fake.clockImpl.MonotonicMs(), before);
  }
}

// The two cases are no file at all and a file of 127 bytes, one short of the 128-byte record. The
// caller sees the same message for both, and the error number in the log tells them apart: 53 for
// the missing file, 62 for the short one.
TEST(PcboardSysTest, UsersSysWithoutAWholePcboardSysSaysSo) {
  for (const std::string& pcboardSys : {std::string(), std::string(127, ' ')}) {
    SCOPED_TRACE(pcboardSys.size());
    PcboardStage stage;
    // Stage writes no PCBOARD.SYS, and the test adds its own short one when the case has bytes.
    stage.pcboardSys = "";
    stage.usersSys = "users-258-1499.sys";
    PcboardVisit pv(stage, "USERS.SYS");
    if (!pcboardSys.empty()) pv.visit.WriteFile("PCBOARD.SYS", pcboardSys);
    const std::int64_t before = pv.visit.fake.clockImpl.MonotonicMs();
    EXPECT_EQ(pv.visit.RunCode(ReadUsersSys), 1);
    EXPECT_TRUE(test::LocalScreenShows(pv.visit, "Error reading PCBOARD.SYS"));
    // The message stays up for 4000 ms, measured on the visit's fake clock, so the test itself
    // does not take that long.
    EXPECT_EQ(pv.visit.fake.clockImpl.MonotonicMs() - before, 4000);
    // A start-up that cannot go on leaves its line in the log: not found, or too short.
    const char* code = pcboardSys.empty() ? "ERROR #  53  in Line 50 " : "ERROR #  62  in Line 50 ";
    EXPECT_NE(pv.visit.ReadFile("JAMBWERK.ERR").find(code), std::string::npos)
        << pv.visit.ReadFile("JAMBWERK.ERR");
  }
}

// Same failure as above, but with a key typed at the sysop's keyboard. Less than 2000 ms passing,
// against 4000 with no key, shows that the key cut the wait short.
TEST(PcboardSysTest, WaitAfterPcboardSysErrorEndsAtAKey) {
  PcboardStage stage;
  stage.pcboardSys = "";
  stage.usersSys = "users-258-1499.sys";
  PcboardVisit pv(stage, "USERS.SYS");
  pv.visit.Idle(1).Sysop("x");
  const std::int64_t before = pv.visit.fake.clockImpl.MonotonicMs();
  EXPECT_EQ(pv.visit.RunCode(ReadUsersSys), 1);
  EXPECT_LT(pv.visit.fake.clockImpl.MonotonicMs() - before, 2000);
}

// When PCBOARD.SYS is itself the drop file, its absence takes the general error path: the screen
// says "File not found", not the "Error reading PCBOARD.SYS" of a USERS.SYS start, though the log
// entry is the same.
TEST(PcboardSysTest, MissingPcboardSysIsTheSystemFileError) {
  PcboardStage stage;
  stage.pcboardSys = "";
  PcboardVisit pv(stage);
  EXPECT_EQ(pv.visit.RunCode(ReadPcboardSys), 1);
  EXPECT_TRUE(test::LocalScreenShows(pv.visit, "File not found"));
  const std::string log = pv.visit.ReadFile("JAMBWERK.ERR");
  EXPECT_NE(log.find("ERROR #  53  in Line 50 "), std::string::npos) << log;
}

// These faults are caught as exceptions, so the reader is called directly and not through RunCode,
// which would turn them into an exit status.
TEST(PcboardSysTest, DamagedPcboardFilesAreFaults) {
  struct Case {
    const char* what;
    PcboardStage stage;
    int code;
  };
  PcboardStage shortDat;
  shortDat.datLines = 118;
  PcboardStage noUsers;
  noUsers.line29 = "/nonexistent/USERS";
  PcboardStage noDat;
  noDat.datName = "";
  const Case cases[] = {
      {"PCBOARD.DAT of 118 lines", shortDat, fault::kInputPastEnd},
      {"USERS file missing", noUsers, fault::kFileNotFound},
      {"PCBOARD.DAT named by PCBDAT missing", noDat, fault::kFileNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PcboardVisit pv(c.stage);
    // Without PCBOARD.DAT beside it the drop file is read alone; one the sysop names is
    // needed.
    if (c.stage.datName.empty())
      pv.visit.fake.env["PCBDAT"] = (pv.visit.dir / "PCBOARD.DAT").string();
    try {
      ReadPcboardSys();
      // Reached only when the read returns. ADD_FAILURE does not throw, so the loop goes on to the
      // remaining cases.
      ADD_FAILURE() << "no fault";
    } catch (const Fault& f) {
      EXPECT_EQ(f.code, c.code);
      EXPECT_EQ(f.location, 50);
    }
  }
}

// USERS.SYS supplies most of the user's fields, and the USERS record adds the three dates. The
// comment shows which source wins: "Plays daily" stands in USERS.SYS, while the USERS record has
// "Likes slots".
TEST(UsersSysTest, ShortLayoutFillsTheSessionFromAllFourFiles) {
  PcboardStage stage;
  stage.usersSys = "users-258-1499.sys";
  PcboardVisit pv(stage, "USERS.SYS");
  // The short layout has no alias, so a value set beforehand must come through the read unchanged.
  session.bbs.aliasName = "KEPT";
  ReadUsersSys();
  EXPECT_EQ(session.bbs.dropFileKind, DropFileKind::UsersSys);
  test::ExpectFields({
      // PCBOARD.SYS, the fields both readers take
      FIELD(bbs.displayOn, "-1"),
      FIELD(bbs.connectSpeedText, "14400"),
      FIELD(bbs.firstName, "JOHN"),
      FIELD(bbs.minutesLeftAtStart, "45"),
      FIELD(bbs.nodeNumber, "3"),
      FIELD(bbs.commPort, "2"),
      FIELD(bbs.downloadBytesAllowed, "40960"),
      // ... and not the others
      FIELD(bbs.minutesUsed, "0"),
      DROP(PcboardFields, languageText, ""),
      DROP(PcboardFields, pcboardDatPath, (pv.visit.dir / "PCBOARD.DAT").string()),
      // USERS record: the dates
      FIELD(bbs.lastCallDate, "03-15-94"),
      FIELD(bbs.lastScanDate, "940301"),
      FIELD(bbs.expirationDate, "961231"),
      // USERS.SYS
      DROP(PcboardFields, usersSysVersion, "1499"),
      FIELD(bbs.userName, "JOHN Q PUBLIC"),
      FIELD(bbs.city, "SPRINGFIELD, IL"),
      FIELD(bbs.password, "SECRET"),
      FIELD(bbs.dataPhone, "217-555-1212"),
      FIELD(bbs.homePhone, "217-555-3434"),
      FIELD(bbs.expertModeText, "Y"),
      FIELD(bbs.defaultProtocol, "Z"),
      FIELD(bbs.securityLevel, "20"),
      FIELD(bbs.timesOn, "57"),
      FIELD(bbs.pageLength, "23"),
      FIELD(bbs.totalUploads, "12"),
      FIELD(bbs.totalDownloads, "-2"),
      DROP(PcboardFields, usersSysNumberA, "123456"),
      FIELD(bbs.commentText, "Plays daily"),
      FIELD(bbs.elapsedTimeOn, "17"),
      DROP(PcboardFields, userInfoNumber10, "4242"),
      DROP(PcboardFields, usersSysNumberE, "-5"),
      DROP(PcboardFields, usersSysNumberF, "70000"),
      DROP(PcboardFields, usersSysByteA, "81"),
      DROP(PcboardFields, usersSysNumberD, "99"),
      FIELD(bbs.messagesLeft, "7"),
      FIELD(bbs.aliasName, "KEPT"),
  });
  EXPECT_EQ(Kept().usersSysLayout, kUsersSysShortSize);
  EXPECT_EQ(Kept().usersSys, pv.visit.ReadFile("USERS.SYS"));
}

// The version decides the layout, not the file size. Version 1499 takes the short layout even from
// a 285-byte file and keeps 258 bytes of it; version 1500 takes the long one. Version 1530 in a
// 258-byte file also takes the long layout, keeps just the 258 bytes that exist, and its absent
// alias replaces KEPT with an empty one.
TEST(UsersSysTest, VersionWordChoosesTheLayout) {
  struct Case {
    const char* fixture;
    std::size_t layout;
    std::size_t kept;
    std::string alias;
  };
  const Case cases[] = {
      {"users-258-1499.sys", kUsersSysShortSize, 258, "KEPT"},
      {"users-285-1499.sys", kUsersSysShortSize, 258, "KEPT"},
      {"users-285-1500.sys", kUsersSysLongSize, 285, "SLOTKING"},
      // The long layout of a file that lacks its last bytes: they read as NUL.
      {"users-258-1530.sys", kUsersSysLongSize, 258, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    PcboardStage stage;
    stage.usersSys = c.fixture;
    PcboardVisit pv(stage, "USERS.SYS");
    session.bbs.aliasName = "KEPT";
    ReadUsersSys();
    EXPECT_EQ(Kept().usersSysLayout, c.layout);
    EXPECT_EQ(Kept().usersSys.size(), c.kept);
    EXPECT_EQ(session.bbs.aliasName, c.alias);
    // The message count is read alike in both layouts.
    EXPECT_EQ(session.bbs.messagesLeft, 7);
  }
}

TEST(UsersSysTest, AliasFlagZeroMeansNoAlias) {
  PcboardStage stage;
  stage.usersSys = "users-285-1500.sys";
  PcboardVisit pv(stage, "USERS.SYS");
  // Offset 258 is the first byte after the short layout, where the long one puts its alias flag.
  // With 0 there the alias is cleared, although this fixture holds SLOTKING; the short layout
  // leaves the session's alias alone.
  test::Patch(pv.visit, "USERS.SYS", 258, "0");
  session.bbs.aliasName = "KEPT";
  ReadUsersSys();
  EXPECT_EQ(session.bbs.aliasName, "");
}

TEST(UsersSysTest, ExpertByteOtherThanOneIsOff) {
  PcboardStage stage;
  stage.usersSys = "users-258-1499.sys";
  PcboardVisit pv(stage, "USERS.SYS");
  // The byte is compared with binary 1, so the letter Y (0x59) means off.
  test::Patch(pv.visit, "USERS.SYS", 140, "Y");
  ReadUsersSys();
  EXPECT_EQ(session.bbs.expertModeText, "N");
}

}  // namespace
}  // namespace ct
