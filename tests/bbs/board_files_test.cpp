// Drop files as real BBS software writes them (tests/fixtures/drop/make_board_fixtures.py
// follows each board's own writer): read field by field, and written back in their own
// layout.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace ct
