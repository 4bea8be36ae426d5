// SPDX-License-Identifier: MIT
// Drop files as real BBS software writes them (tests/fixtures/drop/make_board_fixtures.py
// follows each board's own writer): read field by field, and written back in their own
// layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/fault.h"
#include "bbs/door_session.h"
#include "bbs/drop_file_startup.h"
#include "bbs/pcboard.h"
#include "bbs/write_back.h"
#include "expect_fields.h"
#include "support/visit.h"

namespace ct {
namespace {

using test::FieldExpect;
using test::Visit;

// Checks that drop files from several boards, or built line by line, are read into the global
// session and go back to disk in the layout they came in. A test puts the bytes into its Visit's
// directory, names the file in session.startup.dropFilePath and runs the reader through
// visit.RunCode. The round-trip tests then set session.bbs.minutesLeft, call WriteBackDropFile and
// compare the new file with the original bytes. That order matters, because the write-back works
// on the session and the file that the reader has just used.
std::string Fixture(const std::string& relative) {
  // Binary mode keeps CR LF pairs and NUL bytes as they are, which the size and offset comparisons
  // below depend on. A path that does not open gives an empty string.
  std::ifstream in(std::string(CHERRY_FIXTURES) + "/drop/" + relative, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> FilesIn(const Visit& visit) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(visit.dir)) {
    names.push_back(entry.path().filename().string());
  }
  // A directory iterator promises no order, so the names are sorted before they are compared with
  // a literal list.
  std::sort(names.begin(), names.end());
  return names;
}

// ---- PCBOARD.SYS without PCBOARD.DAT ----------------------------------------------------

TEST(BoardFiles, PcboardSysAloneIsReadAndWrittenBackAlone) {
  // Expected values are strings even for numeric fields. FIELD names a member of the session,
  // while DROP names a member of the struct that belongs to one drop file format.
  const struct {
    const char* file;
    std::vector<FieldExpect> fields;
  } cases[] = {
      // Icy Board: the port as the binary byte 1, "Local" whatever the caller.
      {"icyboard_pcboard/PCBOARD.SYS",
       {FIELD(bbs.commPort, "1"), FIELD(bbs.nodeNumber, "1"), FIELD(bbs.connectSpeedText, "LOCAL"),
        FIELD(bbs.portSpeedText, "57600"), FIELD(bbs.userRecordNumber, "3"),
        FIELD(bbs.firstName, "Carla"), FIELD(bbs.userName, "Carla Caller"),
        FIELD(bbs.minutesLeftAtStart, "60"), FIELD(bbs.logonTimeText, "14:05"),
        FIELD(bbs.graphicsOn, "-1"), FIELD(bbs.displayOn, "-1"),
        DROP(PcboardFields, usersFilePath, ""), FIELD(bbs.city, ""), FIELD(bbs.securityLevel, "0"),
        FIELD(bbs.lastCallDate, ""), FIELD(bbs.expirationDate, "")}},
      // WWIV: the port as the digit 1, "3840" and a NUL as the connect speed, node 0.
      {"wwiv_pcboard/PCBOARD.SYS",
       {FIELD(bbs.commPort, "1"), FIELD(bbs.nodeNumber, "0"), FIELD(bbs.connectSpeedText, "3840"),
        FIELD(bbs.portSpeedText, "38400"), FIELD(bbs.userRecordNumber, "2"),
        FIELD(bbs.isSysop, "0"), FIELD(bbs.firstName, "BERT"), FIELD(bbs.userName, "BERT"),
        FIELD(bbs.minutesLeftAtStart, "60"), FIELD(bbs.timeAllowed, "60"),
        FIELD(bbs.downloadBytesAllowed, "1048576"), FIELD(bbs.city, ""), FIELD(bbs.timesOn, "0"),
        DROP(PcboardFields, usersFilePath, "")}},
      // Synchronet: the port as the digit 1, the connection's name as the connect speed.
      {"synchronet_pcboard/PCBOARD.SYS",
       {FIELD(bbs.commPort, "1"), FIELD(bbs.nodeNumber, "2"), FIELD(bbs.connectSpeedText, "TELNE"),
        FIELD(bbs.portSpeedText, "11520"), FIELD(bbs.userRecordNumber, "5"),
        FIELD(bbs.firstName, "Dave"), FIELD(bbs.userName, "Dave Synchro"),
        FIELD(bbs.minutesLeftAtStart, "87"), DROP(PcboardFields, nodeChatText, "A"),
        FIELD(bbs.city, ""), DROP(PcboardFields, usersFilePath, "")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Visit visit;
    ResetPcboardRecords();
    const std::string original = Fixture(c.file);
    visit.WriteFile("PCBOARD.SYS", original);
    session.startup.dropFilePath = (visit.dir / "PCBOARD.SYS").string();
    EXPECT_EQ(visit.RunCode(ReadPcboardSys), -1);
    test::ExpectFields(c.fields);

    // The reader fills minutesLeftAtStart and the write-back takes minutesLeft. The value 12
    // differs from the 60, 60 and 87 minutes that the three files start with, so record 1 has
    // something new to carry.
    session.bbs.minutesLeft = 12;
    EXPECT_EQ(WriteBackDropFile(), WriteBackResult::Written);
    const std::string written = visit.ReadFile("PCBOARD.SYS");
    // This has to stop the test on a mismatch, since the index 125 and substr(128) below rely on
    // the written file being as long as the original.
    ASSERT_EQ(written.size(), original.size());
    // Raw bytes are compared because two forms read as the same port: the binary byte 1 and the
    // digit 1 both give commPort 1. A write-back that turned one form into the other would pass a
    // field check and fail here.
    EXPECT_EQ(written[125], original[125]) << "the port is the board's";
    // Record 1 is the 128 bytes at offsets 0 to 127, so the comparison starts at the first byte of
    // record 2.
    EXPECT_EQ(written.substr(128), original.substr(128)) << "past record 1 nothing changes";
    // No USERS file, no PCBOARD.DAT: the board gets back what it gave.
    EXPECT_EQ(FilesIn(visit), (std::vector<std::string>{"PCBOARD.SYS", "SETUP.DAT", "data"}));
  }
}

// Synchronet writes USERS.SYS beside its PCBOARD.SYS, and no PCBOARD.DAT either.
TEST(BoardFiles, UsersSysBesideAPcboardSysAloneIsReadWithIt) {
  Visit visit;
  ResetPcboardRecords();
  const std::string pcboardSys = Fixture("synchronet_pcboard/PCBOARD.SYS");
  visit.WriteFile("PCBOARD.SYS", pcboardSys);
  // Opened by hand because Fixture looks under /drop/, and this file lives under /pcboard/.
  std::ifstream in(std::string(CHERRY_FIXTURES) + "/pcboard/users-285-1500.sys", std::ios::binary);
  std::ostringstream usersSys;
  usersSys << in.rdbuf();
  visit.WriteFile("USERS.SYS", usersSys.str());
  // Only USERS.SYS is named. The reader has to find PCBOARD.SYS in the same directory by itself,
  // which the node, the port and the 87 minutes expected below show.
  session.startup.dropFilePath = (visit.dir / "USERS.SYS").string();
  EXPECT_EQ(visit.RunCode(ReadUsersSys), -1);
  // Where both files give a value, USERS.SYS wins: the same PCBOARD.SYS read alone gives "Dave
  // Synchro" and security level 0 is not what is left here, but "JOHN Q PUBLIC" and 20.
  test::ExpectFields({
      FIELD(bbs.connectSpeedText, "TELNE"),
      FIELD(bbs.commPort, "1"),
      FIELD(bbs.nodeNumber, "2"),
      FIELD(bbs.minutesLeftAtStart, "87"),
      FIELD(bbs.userName, "JOHN Q PUBLIC"),
      FIELD(bbs.securityLevel, "20"),
      FIELD(bbs.lastCallDate, ""),
      DROP(PcboardFields, usersFilePath, ""),
  });
  session.bbs.minutesLeft = 9;
  EXPECT_EQ(WriteBackDropFile(), WriteBackResult::Written);
  EXPECT_EQ(visit.ReadFile("PCBOARD.SYS").size(), pcboardSys.size());
  // The write-back may change files that were there but must not add one, so a PCBOARD.DAT
  // appearing here is a failure.
  EXPECT_EQ(FilesIn(visit),
            (std::vector<std::string>{"PCBOARD.SYS", "SETUP.DAT", "USERS.SYS", "data"}));
}

// ---- WWIV's CALLINFO.BBS ----------------------------------------------------------------

// Line 28 "REMOTE", line 29 the port as a bare digit; lines 17 to 29 end in LF alone.
TEST(BoardFiles, WwivCallInfoGivesItsPortAsABareNumber) {
  Visit visit;
  const std::string original = Fixture("wwiv_callinfo/CALLINFO.BBS");
  visit.WriteFile("CALLINFO.BBS", original);
  session.startup.dropFilePath = (visit.dir / "CALLINFO.BBS").string();
  EXPECT_EQ(visit.RunCode(ReadCallInfoBbs), -1);
  test::ExpectFields({
      FIELD(bbs.userName, "Bert Tester"),
      FIELD(bbs.connectSpeedText, "9600"),  // code 3
      FIELD(bbs.securityLevel, "10"),
      FIELD(bbs.minutesLeftAtStart, "59"),
      FIELD(bbs.graphicsOn, "-1"),
      FIELD(bbs.userRecordNumber, "2"),
      FIELD(bbs.homePhone, "520-555-0199"),
      FIELD(bbs.lastCallDate, "12-20-26"),
      FIELD(bbs.timesOn, "17"),
      FIELD(bbs.pageLength, "25"),
      DROP(CallInfoFields, callInfoText28, "REMOTE"),
      FIELD(bbs.commPortText, "1"),
      FIELD(bbs.commPort, "1"),
      FIELD(bbs.localMode, "0"),
      FIELD(bbs.birthDate, "02/03/81"),
      FIELD(bbs.portSpeedText, "38400"),
      FIELD(bbs.nodeNumber, "1"),
  });
  // Written back with the port as it came.
  session.bbs.minutesLeft = 30;
  EXPECT_EQ(WriteBackDropFile(), WriteBackResult::Written);
  std::istringstream lines(visit.ReadFile("CALLINFO.BBS"));
  std::vector<std::string> written;
  for (std::string line; std::getline(lines, line);) written.push_back(line);
  ASSERT_GE(written.size(), 29u);
  EXPECT_EQ(written[27], "REMOTE\r");
  EXPECT_EQ(written[28], "1\r");
}

TEST(BoardFiles, CallInfoPortForms) {
  // A port counts from 1 to 15, written bare or after "COM". Anything else gives port 0 and a
  // local session: "16" is one too high, "COM0" and "0" are too low, and "1x" is not wholly a
  // number. So local is 1 exactly in the rows where port is 0.
  const struct {
    const char* line29;
    int port;
    int local;
  } cases[] = {
      {"COM2", 2, 0}, {"1", 1, 0},    {"15", 15, 0}, {"0", 0, 1},
      {"16", 0, 1},   {"COM0", 0, 1}, {"", 0, 1},    {"1x", 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line29);
    Visit visit;
    std::string bytes;
    for (int line = 1; line <= 30; ++line) {
      bytes += (line == 1    ? "Ann Bee"
                : line == 2  ? "3"
                : line == 29 ? c.line29
                             : "") +
               std::string("\r\n");
    }
    visit.WriteFile("CALLINFO.BBS", bytes);
    session.startup.dropFilePath = (visit.dir / "CALLINFO.BBS").string();
    EXPECT_EQ(visit.RunCode(ReadCallInfoBbs), -1);
    EXPECT_EQ(session.bbs.commPort, c.port);
    EXPECT_EQ(session.bbs.localMode, c.local);
  }
}

// ---- Icy Board's DOOR.SYS ----------------------------------------------------------------

std::vector<std::string> LinesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", pos);
    // Text after the last CR LF is dropped: "A\r\nB" gives just "A". A lone LF does not split and
    // stays inside its line.
    if (end == std::string::npos) break;
    lines.push_back(bytes.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

// 51 lines: no DTE speed on line 5, the caller's name on line 9, "GR" on line 19.
TEST(BoardFiles, IcyBoardDoorSysIsReadWithItsMissingLineAndWrittenBackWithout) {
  Visit visit;
  // The clock stands at 14:10 while the file says 14:05, so the logon time expected below can only
  // have come from the file.
  visit.fake.clockImpl.Set({2026, 12, 24}, 14, 10);
  const std::string original = Fixture("icyboard_doorsys/DOOR.SYS");
  visit.WriteFile("DOOR.SYS", original);
  session.startup.dropFilePath = (visit.dir / "DOOR.SYS").string();
  EXPECT_EQ(visit.RunCode(ReadDoorSys), -1);
  test::ExpectFields({
      FIELD(bbs.commPort, "1"),
      FIELD(bbs.connectSpeedText, "57600"),
      DROP(DoorSysFields, dataBits, "8"),
      FIELD(bbs.nodeNumber, "1"),
      FIELD(bbs.portSpeedText, ""),
      FIELD(bbs.displayOn, "-1"),
      FIELD(bbs.printerOn, "0"),
      FIELD(bbs.userName, "Carla Caller"),
      FIELD(bbs.city, "Tucson, AZ"),
      FIELD(bbs.homePhone, "520-555-0101"),
      FIELD(bbs.dataPhone, "520-555-0102"),
      FIELD(bbs.password, "SECRET"),
      FIELD(bbs.securityLevel, "10"),
      FIELD(bbs.timesOn, "42"),
      FIELD(bbs.lastCallDate, "12-20-26"),
      DROP(DoorSysFields, secondsLeftText, "3600"),
      FIELD(bbs.minutesLeftAtStart, "60"),
      DROP(DoorSysFields, graphicsText, "GR"),
      FIELD(bbs.graphicsOn, "-1"),
      FIELD(bbs.pageLength, "24"),
      FIELD(bbs.expertModeText, "N"),
      FIELD(bbs.expirationDate, "01/01/99"),
      FIELD(bbs.userRecordNumber, "3"),
      FIELD(bbs.isSysop, "0"),
      FIELD(bbs.defaultProtocol, "Z"),
      FIELD(bbs.totalUploads, "2"),
      FIELD(bbs.totalDownloads, "5"),
      FIELD(bbs.dailyDownloadKLimit, "999999"),
      FIELD(bbs.birthDate, "01/02/80"),
      DROP(DoorSysFields, mainDirPath, "C:\\HOME"),
      DROP(DoorSysFields, genDirPath, "C:\\MSGS"),
      DROP(DoorSysFields, dropSysopName, "Sam Sysop"),
      FIELD(bbs.aliasName, "carla"),
      FIELD(bbs.errorCorrecting, "1"),
      DROP(DoorSysFields, defaultColour, "7"),
      FIELD(bbs.logonTimeText, "14:05"),
      DROP(DoorSysFields, lastCallTimeText, "13:00"),
      DROP(DoorSysFields, dailyFilesLimit, "32768"),
      FIELD(bbs.uploadKTotal, "12"),
      FIELD(bbs.downloadKTotal, "34"),
      DROP(DoorSysFields, doorsOpened, "3"),
      FIELD(bbs.messagesLeft, "7"),
  });

  session.bbs.minutesLeft = 25;
  EXPECT_EQ(WriteBackDropFile(), WriteBackResult::Written);
  const std::vector<std::string> before = LinesOf(original);
  const std::vector<std::string> after = LinesOf(visit.ReadFile("DOOR.SYS"));
  // Exactly 51 lines: the speed line that was missing on reading must not be added on writing. The
  // assertion also keeps a longer file from running past the end of before.
  ASSERT_EQ(after.size(), 51u);
  for (std::size_t i = 0; i < after.size(); ++i) {
    // Line 18 of this layout is the minutes left; the last call's date goes back in the
    // format's own form, as for every DOOR.SYS.
    const std::string want = i == 17 ? "25" : i == 15 ? "12-20-26" : before[i];
    EXPECT_EQ(after[i], want) << "line " << i + 1;
  }
}

// The design's own 52-line file, and a shorter one, keep their line 5.
TEST(BoardFiles, DoorSysLine5IsOnlyMissingInThe51LineLayout) {
  const struct {
    const char* name;
    int lines;
    const char* line5;
    const char* userName;
  } cases[] = {
      {"52 lines", 52, "38400", "Line Ten"},     {"51 lines with a speed", 51, "38400", "Line Ten"},
      {"51 lines with Y", 51, "Y", "Line Nine"}, {"51 lines with N", 51, "N", "Line Nine"},
      {"31 lines with Y", 31, "Y", "Line Ten"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Visit visit;
    std::string bytes;
    for (int line = 1; line <= c.lines; ++line) {
      const std::string text = line == 1    ? "COM1:"
                               : line == 5  ? c.line5
                               : line == 9  ? "Line Nine"
                               : line == 10 ? "Line Ten"
                                            : "";
      bytes += text + "\r\n";
    }
    visit.WriteFile("DOOR.SYS", bytes);
    session.startup.dropFilePath = (visit.dir / "DOOR.SYS").string();
    EXPECT_EQ(visit.RunCode(ReadDoorSys), -1);
    EXPECT_EQ(session.bbs.userName, c.userName);
  }
}

// ---- Icy Board's TRIBBS.SYS ----------------------------------------------------------------

// No birth-date line: the node on line 10, the port on 11, the speed on 12, the alias on 18.
TEST(BoardFiles, IcyBoardTriBbsSysIsReadWithoutItsBirthDateAndWrittenBackSo) {
  Visit visit;
  const std::string original = Fixture("icyboard_tribbs/TRIBBS.SYS");
  visit.WriteFile("TRIBBS.SYS", original);
  session.startup.dropFilePath = (visit.dir / "TRIBBS.SYS").string();
  // Set beforehand to show that the sysop name in the drop file replaces a value already in the
  // session: "Sam" is expected, not "Conf".
  session.bbs.sysopFirstName = "Conf";
  EXPECT_EQ(visit.RunCode(ReadTriBbsSys), -1);
  test::ExpectFields({
      FIELD(bbs.userRecordNumber, "3"),
      FIELD(bbs.userName, "Carla Caller"),
      FIELD(bbs.firstName, "Carla"),
      FIELD(bbs.password, "SECRET"),
      FIELD(bbs.securityLevel, "10"),
      FIELD(bbs.expertModeText, "N"),
      FIELD(bbs.ansiDetected, "-1"),
      FIELD(bbs.minutesLeftAtStart, "60"),
      FIELD(bbs.homePhone, "520-555-0101"),
      FIELD(bbs.city, "Tucson, AZ"),
      FIELD(bbs.birthDate, ""),
      FIELD(bbs.nodeNumber, "1"),
      FIELD(bbs.commPort, "1"),
      FIELD(bbs.connectSpeedText, "57600"),
      FIELD(bbs.portSpeedText, "57600"),
      DROP(TriBbsFields, tribbsText15, "Y"),
      FIELD(bbs.errorCorrecting, "-1"),
      DROP(TriBbsFields, dropBbsName, "Icy Shadow BBS"),
      FIELD(bbs.sysopName, "Sam Sysop"),
      FIELD(bbs.sysopFirstName, "Sam"),
      FIELD(bbs.sysopLastName, "Sysop"),
      FIELD(bbs.aliasName, "carla"),
      DROP(TriBbsFields, tribbsExtraLines, ""),
  });

  session.bbs.minutesLeft = 41;
  EXPECT_EQ(WriteBackDropFile(), WriteBackResult::Written);
  const std::vector<std::string> before = LinesOf(original);
  const std::vector<std::string> after = LinesOf(visit.ReadFile("TRIBBS.SYS"));
  ASSERT_EQ(after.size(), 18u);
  for (std::size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i], i == 6 ? "41" : before[i]) << "line " << i + 1;
  }
}

TEST(BoardFiles, TriBbsSysBirthDateLineIsOnlyMissingWhereAPortCannotBe) {
  const auto file = [](const std::string& line10, const std::string& line12) {
    std::string bytes;
    for (int line = 1; line <= 18; ++line) {
      const std::string text = line == 2    ? "Ann Bee"
                               : line == 10 ? line10
                               : line == 11 ? "4"
                               : line == 12 ? line12
                               : line == 13 ? "2400"
                                            : "";
      bytes += text + "\r\n";
    }
    return bytes;
  };
  const struct {
    const char* name;
    std::string bytes;
    bool overflow;  // the format's own line 12, too large for a port
    int node;
    int port;
  } cases[] = {
      {"the format's own", file("07/04/70", "2"), false, 4, 2},
      {"a bare line 10 with a port", file("5", "2"), false, 4, 2},
      {"Icy Board's", file("5", "57600"), false, 5, 4},
      {"no birth date but the port too large", file("", "57600"), true, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Visit visit;
    visit.WriteFile("TRIBBS.SYS", c.bytes);
    session.startup.dropFilePath = (visit.dir / "TRIBBS.SYS").string();
    // The Fault passes through RunCode to this catch. The checks after the call run just when no
    // fault came, so each branch also verifies that overflow predicted it.
    try {
      visit.RunCode(ReadTriBbsSys);
      EXPECT_FALSE(c.overflow);
      EXPECT_EQ(session.bbs.nodeNumber, c.node);
      EXPECT_EQ(session.bbs.commPort, c.port);
    } catch (const Fault& f) {
      EXPECT_TRUE(c.overflow);
      EXPECT_EQ(f.code, fault::kOverflow);
    }
  }
}

}  // namespace
}  // namespace ct
