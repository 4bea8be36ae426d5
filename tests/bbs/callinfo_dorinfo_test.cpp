// SPDX-License-Identifier: MIT
// CALLINFO.BBS and DORINFOx.DEF read into the session, field by field, with their variants.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/fault.h"
#include "bbs/door_session.h"
#include "bbs/drop_file_startup.h"
#include "bbs/drop_lines.h"
#include "drop_fixture.h"
#include "expect_fields.h"
#include "support/visit.h"

namespace ct {
namespace {

// Reads the lines as a CALLINFO.BBS in the visit's directory.
void ReadCallInfoLines(test::Visit& visit, const std::vector<std::string>& lines) {
  // The reader is called directly after the file is written, so a Fault goes straight to the
  // calling test.
  visit.WriteFile("CALLINFO.BBS", Join(lines));
  session.startup.dropFilePath = (visit.dir / "CALLINFO.BBS").string();
  ReadCallInfoBbs();
}

TEST(CallInfoTest, FullFileFillsEveryField) {
  test::Visit visit;
  session.startup.dropFilePath = kDrop + "callinfo/CALLINFO.BBS";
  ReadCallInfoBbs();
  EXPECT_EQ(session.bbs.dropFileKind, DropFileKind::CallInfoBbs);
  // Several fields are derived from one line. "12:44 05/08/89" gives the logon time 12:44 and the
  // logon minute 12 * 60 + 44 = 764, and "05/08/89 12:44" gives the last call date with dashes,
  // 05-08-89.
  test::ExpectFields({
      FIELD(bbs.userName, "Jim Harrer"),
      FIELD(bbs.connectSpeedText, "2400"),  // code 0 is 2400, not local
      FIELD(bbs.city, "Bakersfield, CA"),
      FIELD(bbs.securityLevel, "1000"),
      FIELD(bbs.minutesLeftAtStart, "120"),
      DROP(CallInfoFields, graphicsText, "COLOR"),
      FIELD(bbs.graphicsOn, "-1"),
      FIELD(bbs.password, "WCATIS#1"),
      FIELD(bbs.userRecordNumber, "1"),
      FIELD(bbs.isSysop, "1"),
      FIELD(bbs.minutesUsed, "7"),
      DROP(CallInfoFields, callInfoText10, "12:44"),
      DROP(CallInfoFields, logonStampText, "12:44 05/08/89"),
      FIELD(bbs.logonTimeText, "12:44"),
      FIELD(bbs.logonMinute, "764"),
      DROP(CallInfoFields, conferencesText, "ABCDEFGHIJKLMNOYZ"),
      FIELD(bbs.filesDownloadedToday, "2"),
      FIELD(bbs.dailyDownloadKLimit, "100"),
      FIELD(bbs.dailyDownloadK, "15"),
      DROP(CallInfoFields, callInfoNumber16, "10"),
      FIELD(bbs.homePhone, "555-555-5555"),
      DROP(CallInfoFields, lastCallText, "05/08/89 12:44"),
      FIELD(bbs.lastCallDate, "05-08-89"),
      FIELD(bbs.expertModeText, "NOVICE"),
      FIELD(bbs.defaultProtocol, "All"),
      FIELD(bbs.lastScanDate, "04/24/89"),
      FIELD(bbs.timesOn, "190"),
      FIELD(bbs.pageLength, "23"),
      DROP(CallInfoFields, callInfoText24, "808"),
      FIELD(bbs.totalUploads, "4"),
      FIELD(bbs.totalDownloads, "2"),
      DROP(CallInfoFields, callInfoText27, "8"),
      DROP(CallInfoFields, callInfoText28, "REMOTE"),
      FIELD(bbs.commPortText, "COM2"),
      FIELD(bbs.commPort, "2"),
      FIELD(bbs.birthDate, "06/26/58"),
      FIELD(bbs.portSpeedText, "38400"),
      DROP(CallInfoFields, callInfoText32, "FALSE"),
      DROP(CallInfoFields, connectText, "MNP/ARQ"),
      FIELD(bbs.errorCorrecting, "-1"),
      DROP(CallInfoFields, callInfoText34, "05/08/89 13:44"),
      FIELD(bbs.nodeNumber, "4"),
      DROP(CallInfoFields, callInfoText36, "0"),
      FIELD(bbs.displayOn, "-1"),
      FIELD(bbs.localMode, "0"),
  });
}

TEST(CallInfoTest, ThirtyLineLocalFile) {
  test::Visit visit;
  session.startup.dropFilePath = kDrop + "callinfo30/CALLINFO.BBS";
  ReadCallInfoBbs();
  test::ExpectFields({
      FIELD(bbs.connectSpeedText, "LOCAL"),  // code 5
      FIELD(bbs.localMode, "1"),
      DROP(CallInfoFields, graphicsText, "Color"),
      FIELD(bbs.graphicsOn, "0"),  // only "COLOR" exactly
      FIELD(bbs.commPort, "0"),
      FIELD(bbs.nodeNumber, "1"),
      FIELD(bbs.portSpeedText, ""),
      DROP(CallInfoFields, connectText, ""),
      FIELD(bbs.errorCorrecting, "0"),
      DROP(CallInfoFields, callInfoText36, ""),
      FIELD(bbs.displayOn, "-1"),
  });
}

TEST(CallInfoTest, ThirtyOneLinesGiveThePortSpeedAndNodeOne) {
  test::Visit visit;
  ReadCallInfoLines(visit, FixtureLines("callinfo/CALLINFO.BBS", 31));
  EXPECT_EQ(session.bbs.portSpeedText, "38400");
  EXPECT_EQ(session.bbs.nodeNumber, 1);
  EXPECT_EQ(std::get<CallInfoFields>(session.dropFields).callInfoText32, "");
}

// Codes 0 to 5 are looked up, and other text is taken as the speed itself: "3" becomes 9600, while
// "6" and "28800" stay as they are. Only code 5 makes the session local, and an empty line gives
// an empty speed without doing so.
TEST(CallInfoTest, RateCodesOfLineTwo) {
  const struct {
    const char* code;
    const char* speed;
    int local;
  } cases[] = {
      {"0", "2400", 0},      {"1", "300", 0},   {"2", "1200", 0}, {"3", "9600", 0},
      {"4", "19200", 0},     {"5", "LOCAL", 1}, {"6", "6", 0},    {"7", "7", 0},
      {"28800", "28800", 0}, {"", "", 0},
  };
  for (const auto& c : cases) {
    test::Visit visit;
    auto lines = FixtureLines("callinfo/CALLINFO.BBS", 36);
    lines[1] = c.code;
    ReadCallInfoLines(visit, lines);
    EXPECT_EQ(session.bbs.connectSpeedText, c.speed) << c.code;
    EXPECT_EQ(session.bbs.localMode, c.local) << c.code;
  }
}

TEST(CallInfoTest, LastCallDateAndLocalMarkers) {
  const struct {
    int line;  // 1-based
    const char* text;
    const char* date;
    const char* speed;
  } cases[] = {
      {18, "03/15/94 14:20", "03-15-94", "2400"}, {18, "03/15/1994 14:20", "03-15-94", "2400"},
      {18, "3-5-94", "03-05-94", "2400"},         {18, "garbage", "garbage", "2400"},
      {28, "local", "05-08-89", "LOCAL"},         {29, "COM16", "05-08-89", "LOCAL"},
      {29, "COM0", "05-08-89", "LOCAL"},
  };
  for (const auto& c : cases) {
    test::Visit visit;
    auto lines = FixtureLines("callinfo/CALLINFO.BBS", 36);
    // The table counts lines from one and the vector from zero.
    lines[static_cast<std::size_t>(c.line - 1)] = c.text;
    ReadCallInfoLines(visit, lines);
    EXPECT_EQ(session.bbs.lastCallDate, c.date) << c.text;
    EXPECT_EQ(session.bbs.connectSpeedText, c.speed) << c.text;
  }
}

TEST(CallInfoTest, NodeBelowOneBecomesOne) {
  test::Visit visit;
  auto lines = FixtureLines("callinfo/CALLINFO.BBS", 36);
  lines[34] = "-3";
  ReadCallInfoLines(visit, lines);
  EXPECT_EQ(session.bbs.nodeNumber, 1);
}

TEST(DorInfoTest, NodeOneFileFillsEveryField) {
  test::Visit visit;
  // This format carries no logon time, so it is taken from the clock: 21:07, which is minute 21 *
  // 60 + 7 = 1267.
  visit.fake.clockImpl.Set({1996, 3, 17}, 21, 7, 0);
  session.startup.dropFilePath = kDrop + "dorinfo/DORINFO1.DEF";
  ReadDorInfoDef();
  EXPECT_EQ(session.bbs.dropFileKind, DropFileKind::DorInfoDef);
  // The connect speed is the part of the baud line before its first blank, so "2400 BAUD,N,8,1"
  // gives 2400, and the port speed takes the same value.
  test::ExpectFields({
      DROP(DorInfoFields, dropBbsName, "CHERRY BBS"),
      DROP(DorInfoFields, dropSysopFirstName, "JANE"),
      DROP(DorInfoFields, dropSysopLastName, "SYSOP"),
      FIELD(bbs.commPortText, "COM2"),
      DROP(DorInfoFields, baudLineText, "2400 BAUD,N,8,1"),
      FIELD(bbs.connectSpeedText, "2400"),
      FIELD(bbs.commPort, "2"),
      FIELD(bbs.localMode, "0"),
      FIELD(bbs.isSysop, "0"),
      DROP(DorInfoFields, recordLockingText, "0"),
      FIELD(bbs.firstName, "JOHN"),
      FIELD(bbs.lastName, "DOE"),
      FIELD(bbs.userName, "JOHN DOE"),
      FIELD(bbs.city, "SPRINGFIELD, IL"),
      DROP(DorInfoFields, graphicsText, "1"),
      FIELD(bbs.graphicsOn, "-1"),
      FIELD(bbs.securityLevel, "110"),
      FIELD(bbs.minutesLeftAtStart, "45"),
      DROP(DorInfoFields, dorInfoText13, "-1"),
      FIELD(bbs.nodeNumber, "1"),
      FIELD(bbs.displayOn, "-1"),
      FIELD(bbs.portSpeedText, "2400"),
      FIELD(bbs.logonTimeText, "21:07"),
      FIELD(bbs.logonMinute, "1267"),
      FIELD(bbs.timesOn, "1"),
      FIELD(bbs.lastCallDate, "01-01-80"),
  });
}

TEST(DorInfoTest, TwelveLineLocalFileWithHexNodeLetter) {
  test::Visit visit;
  session.startup.dropFilePath = kDrop + "dorinfo/DORINFOA.DEF";
  ReadDorInfoDef();
  // COM0 makes the run local, and both speeds then read LOCAL, whatever the baud line says. That
  // line's own text is still kept as "0 BAUD,N,8,1".
  test::ExpectFields({
      FIELD(bbs.commPortText, "COM0"),
      FIELD(bbs.commPort, "0"),
      FIELD(bbs.localMode, "1"),
      FIELD(bbs.isSysop, "1"),  // a local run is the sysop's
      FIELD(bbs.connectSpeedText, "LOCAL"),
      FIELD(bbs.portSpeedText, "LOCAL"),
      DROP(DorInfoFields, baudLineText, "0 BAUD,N,8,1"),
      FIELD(bbs.userName, "john doe"),
      FIELD(bbs.graphicsOn, "0"),
      FIELD(bbs.securityLevel, "255"),
      FIELD(bbs.minutesLeftAtStart, "999"),
      DROP(DorInfoFields, dorInfoText13, ""),
      FIELD(bbs.nodeNumber, "10"),
  });
}

TEST(DorInfoTest, NodeComesFromTheNameOfTheFile) {
  // The character after DORINFO is read as one hex digit in either case, so "A" and "a" give 10
  // and "F" gives 15. A zero, a letter past F, a missing character or a name of another shape
  // gives node 1.
  const struct {
    const char* name;
    int node;
  } cases[] = {
      {"DORINFO1.DEF", 1},  {"DORINFO3.DEF", 3},  {"DORINFO9.DEF", 9}, {"DORINFOA.DEF", 10},
      {"dorinfoa.def", 10}, {"DORINFOF.DEF", 15}, {"DORINFOG.DEF", 1}, {"DORINFO0.DEF", 1},
      {"DORINFO.DEF", 1},   {"XDORINFO.TXT", 1},
  };
  for (const auto& c : cases) {
    test::Visit visit;
    // Five lines are enough, since the node does not come from the contents.
    visit.WriteFile(c.name, "BBS\r\nA\r\nB\r\nCOM1\r\n9600 BAUD,N,8,1\r\n");
    session.startup.dropFilePath = (visit.dir / c.name).string();
    ReadDorInfoDef();
    EXPECT_EQ(session.bbs.nodeNumber, c.node) << c.name;
  }
}

TEST(DorInfoTest, ABaudLineWithoutABlankLeavesTheSpeedAlone) {
  test::Visit visit;
  // With no blank in the line there is no end to the speed, so "38400" is kept as text but goes
  // into neither speed field.
  visit.WriteFile("DORINFO2.DEF", "BBS\r\nA\r\nB\r\nCOM1\r\n38400\r\n");
  session.startup.dropFilePath = (visit.dir / "DORINFO2.DEF").string();
  ReadDorInfoDef();
  EXPECT_EQ(std::get<DorInfoFields>(session.dropFields).baudLineText, "38400");
  EXPECT_EQ(session.bbs.connectSpeedText, "");
  EXPECT_EQ(session.bbs.portSpeedText, "");
  EXPECT_EQ(session.bbs.nodeNumber, 2);
}

TEST(CallInfoDorInfoTest, DamagedFilesEndInFieldsOrTheOverflowFault) {
  // Thirty nines are far beyond a 64-bit integer, so the number cannot fit whatever the width of
  // its field.
  const std::string thirty(30, '9');
  {
    test::Visit visit;
    auto lines = FixtureLines("callinfo/CALLINFO.BBS", 36);
    lines[3] = thirty;
    try {
      ReadCallInfoLines(visit, lines);
      // Reached only when the reader returns. It records the failure without leaving the test, so
      // the blocks below still run.
      ADD_FAILURE() << "no fault";
    } catch (const Fault& f) {
      EXPECT_EQ(f.code, fault::kOverflow);
      EXPECT_EQ(f.location, place::kCallInfoBbs);
    }
  }
  {
    test::Visit visit;
    visit.WriteFile(
        "DORINFO1.DEF",
        "B\r\nA\r\nB\r\nCOM1\r\n9600 B\r\n\r\nX\r\nY\r\nZ\r\n1\r\n1\r\n" + thirty + "\r\n");
    session.startup.dropFilePath = (visit.dir / "DORINFO1.DEF").string();
    try {
      ReadDorInfoDef();
      ADD_FAILURE() << "no fault";
    } catch (const Fault& f) {
      EXPECT_EQ(f.code, fault::kOverflow);
      EXPECT_EQ(f.location, place::kDorInfoDef);
    }
  }
  // The seed is fixed, so each run tries the same 200 files and a failing round can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    test::Visit visit;
    std::string bytes(random() % 3000, '\0');
    for (char& b : bytes) {
      const unsigned r = random() % 16;
      // Out of 16 draws about six are digits, three line feeds and one a blank, which makes
      // numeric lines common. The other six can be any byte, NUL included.
      b = r < 6    ? static_cast<char>('0' + random() % 10)
          : r < 9  ? '\n'
          : r < 10 ? ' '
                   : static_cast<char>(random() % 256);
    }
    visit.WriteFile("CALLINFO.BBS", bytes);
    visit.WriteFile("DORINFO1.DEF", bytes);
    // Both readers get the same bytes. A fault in the first skips the second for that round, and
    // an exception of another type is not caught here, so it fails the test.
    try {
      session.startup.dropFilePath = (visit.dir / "CALLINFO.BBS").string();
      ReadCallInfoBbs();
      session.startup.dropFilePath = (visit.dir / "DORINFO1.DEF").string();
      ReadDorInfoDef();
    } catch (const Fault& f) {
      EXPECT_EQ(f.code, fault::kOverflow);
    }
  }
}

}  // namespace
}  // namespace ct
