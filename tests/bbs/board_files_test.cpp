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

#include "bbs/callinfo_dorinfo.h"
#include "bbs/door_session.h"
#include "bbs/pcboard.h"
#include "bbs/write_back.h"
#include "expect_fields.h"
#include "support/visit.h"

namespace ct {
namespace {

using test::FieldExpect;
using test::Visit;

std::string Fixture(const std::string& relative) {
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
  std::sort(names.begin(), names.end());
  return names;
}

// ---- PCBOARD.SYS without PCBOARD.DAT ----------------------------------------------------

TEST(BoardFiles, PcboardSysAloneIsReadAndWrittenBackAlone) {
  const struct {
    const char* file;
    std::vector<FieldExpect> fields;
  } cases[] = {
      // Icy Board: the port as the binary byte 1, "Local" whatever the caller.
      {"icyboard_pcboard/PCBOARD.SYS",
       {FIELD(commPort, "1"), FIELD(nodeNumber, "1"), FIELD(connectSpeedText, "LOCAL"),
        FIELD(portSpeedText, "57600"), FIELD(userRecordNumber, "3"), FIELD(firstName, "Carla"),
        FIELD(userName, "Carla Caller"), FIELD(minutesLeftAtStart, "60"),
        FIELD(logonTimeText, "14:05"), FIELD(graphicsOn, "-1"), FIELD(displayOn, "-1"),
        FIELD(usersFilePath, ""), FIELD(city, ""), FIELD(securityLevel, "0"),
        FIELD(lastCallDate, ""), FIELD(expirationDate, "")}},
      // WWIV: the port as the digit 1, "3840" and a NUL as the connect speed, node 0.
      {"wwiv_pcboard/PCBOARD.SYS",
       {FIELD(commPort, "1"), FIELD(nodeNumber, "0"), FIELD(connectSpeedText, "3840"),
        FIELD(portSpeedText, "38400"), FIELD(userRecordNumber, "2"), FIELD(isSysop, "0"),
        FIELD(firstName, "BERT"), FIELD(userName, "BERT"), FIELD(minutesLeftAtStart, "60"),
        FIELD(timeAllowed, "60"), FIELD(downloadBytesAllowed, "1048576"), FIELD(city, ""),
        FIELD(timesOn, "0"), FIELD(usersFilePath, "")}},
      // Synchronet: the port as the digit 1, the connection's name as the connect speed.
      {"synchronet_pcboard/PCBOARD.SYS",
       {FIELD(commPort, "1"), FIELD(nodeNumber, "2"), FIELD(connectSpeedText, "TELNE"),
        FIELD(portSpeedText, "11520"), FIELD(userRecordNumber, "5"), FIELD(firstName, "Dave"),
        FIELD(userName, "Dave Synchro"), FIELD(minutesLeftAtStart, "87"), FIELD(nodeChatText, "A"),
        FIELD(city, ""), FIELD(usersFilePath, "")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Visit visit;
    ResetPcboardRecords();
    const std::string original = Fixture(c.file);
    visit.WriteFile("PCBOARD.SYS", original);
    session.dropFilePath = (visit.dir / "PCBOARD.SYS").string();
    EXPECT_EQ(visit.RunCode(ReadPcboardSys), -1);
    test::ExpectFields(c.fields);

    session.minutesLeft = 12;
    EXPECT_EQ(WriteBackDropFile(), WriteBackResult::Written);
    const std::string written = visit.ReadFile("PCBOARD.SYS");
    ASSERT_EQ(written.size(), original.size());
    EXPECT_EQ(written[125], original[125]) << "the port is the board's";
    EXPECT_EQ(written.substr(128), original.substr(128)) << "past record 1 nothing changes";
    // No USERS file, no PCBOARD.DAT: the board gets back what it gave.
    EXPECT_EQ(FilesIn(visit), (std::vector<std::string>{"PCBOARD.SYS", "SETUP.DAT", "data"}));
  }
}

// ---- WWIV's CALLINFO.BBS ----------------------------------------------------------------

// Line 28 "REMOTE", line 29 the port as a bare digit; lines 17 to 29 end in LF alone.
TEST(BoardFiles, WwivCallInfoGivesItsPortAsABareNumber) {
  Visit visit;
  const std::string original = Fixture("wwiv_callinfo/CALLINFO.BBS");
  visit.WriteFile("CALLINFO.BBS", original);
  session.dropFilePath = (visit.dir / "CALLINFO.BBS").string();
  EXPECT_EQ(visit.RunCode(ReadCallInfoBbs), -1);
  test::ExpectFields({
      FIELD(userName, "Bert Tester"),
      FIELD(connectSpeedText, "9600"),  // code 3
      FIELD(securityLevel, "10"),
      FIELD(minutesLeftAtStart, "59"),
      FIELD(graphicsOn, "-1"),
      FIELD(userRecordNumber, "2"),
      FIELD(homePhone, "520-555-0199"),
      FIELD(lastCallDate, "12-20-26"),
      FIELD(timesOn, "17"),
      FIELD(pageLength, "25"),
      FIELD(callInfoText28, "REMOTE"),
      FIELD(commPortText, "1"),
      FIELD(commPort, "1"),
      FIELD(localMode, "0"),
      FIELD(birthDate, "02/03/81"),
      FIELD(portSpeedText, "38400"),
      FIELD(nodeNumber, "1"),
  });
  // Written back with the port as it came.
  session.minutesLeft = 30;
  EXPECT_EQ(WriteBackDropFile(), WriteBackResult::Written);
  std::istringstream lines(visit.ReadFile("CALLINFO.BBS"));
  std::vector<std::string> written;
  for (std::string line; std::getline(lines, line);) written.push_back(line);
  ASSERT_GE(written.size(), 29u);
  EXPECT_EQ(written[27], "REMOTE\r");
  EXPECT_EQ(written[28], "1\r");
}

TEST(BoardFiles, CallInfoPortForms) {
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
    session.dropFilePath = (visit.dir / "CALLINFO.BBS").string();
    EXPECT_EQ(visit.RunCode(ReadCallInfoBbs), -1);
    EXPECT_EQ(session.commPort, c.port);
    EXPECT_EQ(session.localMode, c.local);
  }
}

}  // namespace
}  // namespace ct
