// SPDX-License-Identifier: MIT
// DOOR.SYS and USERINFO.DAT read into the session, field by field, and damaged copies of them.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "base/fault.h"
#include "bbs/door_session.h"
#include "bbs/drop_file_startup.h"
#include "bbs/drop_lines.h"
#include "expect_fields.h"
#include "support/visit.h"

namespace ct {
namespace {

// Reads DOOR.SYS and USERINFO.DAT into the global session and checks the fields, the fallbacks and
// the faults. The path goes into session.startup.dropFilePath first, and the reader takes it from
// there. Files come from the fixtures or are built with Lines and written into the Visit's
// directory. USERINFO.DAT is read on top of a DOOR.SYS already in the session, so the order of the
// two calls decides which values remain. The last tests go through damaged and random files, which
// must end in fields or in a Fault with the expected code.
const std::string kDrop = std::string(CHERRY_FIXTURES) + "/drop/";

// Lines joined with CR LF.
std::string Lines(std::initializer_list<std::string> lines) {
  std::string out;
  // Every line gets its CR LF, the last one too, so a file built here never ends in the middle of
  // a line.
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

TEST(DoorSysTest, FullFileFillsEveryField) {
  test::Visit visit;
  session.startup.dropFilePath = kDrop + "doorsys/DOOR.SYS";
  ReadDoorSys();
  EXPECT_EQ(session.bbs.dropFileKind, DropFileKind::DoorSys);
  // The raw text and the value made from it are checked side by side: "COM2:" gives port 2, and
  // the logon time 14:20 gives minute 14 * 60 + 20 = 860.
  test::ExpectFields({
      FIELD(bbs.commPortText, "COM2:"),
      FIELD(bbs.commPort, "2"),
      DROP(DoorSysFields, doorSysSpeedText, "19200"),
      FIELD(bbs.connectSpeedText, "19200"),
      DROP(DoorSysFields, dataBits, "8"),
      FIELD(bbs.nodeNumber, "3"),
      FIELD(bbs.portSpeedText, "38400"),
      FIELD(bbs.displayOn, "-1"),
      FIELD(bbs.printerOn, "0"),
      FIELD(bbs.pageBellOn, "-1"),
      FIELD(bbs.callerAlarmOn, "-1"),
      FIELD(bbs.userName, "John Doe"),
      FIELD(bbs.city, "Springfield, IL"),
      FIELD(bbs.homePhone, "217-555-1212"),
      FIELD(bbs.dataPhone, "217-555-3434"),
      FIELD(bbs.password, "SECRET"),
      FIELD(bbs.securityLevel, "110"),
      FIELD(bbs.timesOn, "42"),
      FIELD(bbs.lastCallDate, "03-15-94"),
      DROP(DoorSysFields, secondsLeftText, "3600"),
      FIELD(bbs.minutesLeftAtStart, "60"),
      DROP(DoorSysFields, graphicsText, "GR"),
      FIELD(bbs.graphicsOn, "-1"),
      FIELD(bbs.pageLength, "24"),
      FIELD(bbs.expertModeText, "N"),
      DROP(DoorSysFields, conferencesText, "1,2,3"),
      DROP(DoorSysFields, conferenceText, "2"),
      FIELD(bbs.expirationDate, "12/31/99"),
      FIELD(bbs.userRecordNumber, "17"),
      FIELD(bbs.isSysop, "0"),
      FIELD(bbs.defaultProtocol, "Z"),
      FIELD(bbs.totalUploads, "12"),
      FIELD(bbs.totalDownloads, "34"),
      FIELD(bbs.dailyDownloadK, "150"),
      FIELD(bbs.dailyDownloadKLimit, "1024"),
      FIELD(bbs.birthDate, "07/04/70"),
      DROP(DoorSysFields, mainDirPath, "C:\\PCB\\MAIN"),
      DROP(DoorSysFields, genDirPath, "C:\\PCB\\GEN"),
      DROP(DoorSysFields, dropSysopName, "Jane Sysop"),
      FIELD(bbs.aliasName, "Johnny"),
      DROP(DoorSysFields, eventTimeText, "02:00"),
      FIELD(bbs.errorCorrecting, "1"),
      DROP(DoorSysFields, doorSysText39, "Y"),
      DROP(DoorSysFields, recordLockingText, "N"),
      DROP(DoorSysFields, defaultColour, "7"),
      DROP(DoorSysFields, timeCredits, "5"),
      FIELD(bbs.lastScanDate, "03/10/94"),
      FIELD(bbs.logonTimeText, "14:20"),
      FIELD(bbs.logonMinute, "860"),
      DROP(DoorSysFields, lastCallTimeText, "09:05"),
      DROP(DoorSysFields, dailyFilesLimit, "10"),
      FIELD(bbs.filesDownloadedToday, "2"),
      FIELD(bbs.uploadKTotal, "500"),
      FIELD(bbs.downloadKTotal, "700"),
      FIELD(bbs.commentText, "Likes cherries"),
      DROP(DoorSysFields, doorsOpened, "3"),
      FIELD(bbs.messagesLeft, "9"),
      FIELD(bbs.localMode, "0"),
  });
}

TEST(DoorSysTest, ShortFormLeavesTheRestEmptyAndTakesTheLogonTimeFromTheClock) {
  test::Visit visit;
  // The short form ends before the logon time, so the clock supplies it: 09:41 is minute 9 * 60 +
  // 41 = 581, and the 30 seconds are left out.
  visit.fake.clockImpl.Set({1996, 3, 17}, 9, 41, 30);
  session.startup.dropFilePath = kDrop + "doorsys_short/DOOR.SYS";
  ReadDoorSys();
  test::ExpectFields({
      FIELD(bbs.commPortText, "COM1"),
      FIELD(bbs.commPort, "1"),
      FIELD(bbs.connectSpeedText, "2400"),
      FIELD(bbs.displayOn, "0"),  // "y": only "Y" turns it on
      DROP(DoorSysFields, graphicsText, "GR"),
      FIELD(bbs.graphicsOn, "-1"),  // "gr" is upper-cased first
      FIELD(bbs.userRecordNumber, "1"),
      FIELD(bbs.isSysop, "1"),
      FIELD(bbs.lastCallDate, "12-01-93"),
      FIELD(bbs.dailyDownloadKLimit, "512"),
      FIELD(bbs.birthDate, ""),
      FIELD(bbs.aliasName, ""),
      FIELD(bbs.errorCorrecting, "0"),
      DROP(DoorSysFields, defaultColour, "0"),
      FIELD(bbs.messagesLeft, "0"),
      FIELD(bbs.logonTimeText, "09:41"),
      FIELD(bbs.logonMinute, "581"),
      FIELD(bbs.localMode, "0"),
  });
}

TEST(DoorSysTest, LinuxVariantLowerCaseNameBareLfTwelveHourClock) {
  test::Visit visit;
  // The configuration names DOOR.SYS; the BBS wrote door.sys.
  session.startup.dropFilePath = kDrop + "doorsys_lf/DOOR.SYS";
  ReadDoorSys();
  // The twelve-hour text is kept as written, and only the minute is converted: 02:15 PM is 14 * 60
  // + 15 = 855.
  test::ExpectFields({
      FIELD(bbs.commPort, "1"),
      FIELD(bbs.userName, "john doe"),
      FIELD(bbs.lastCallDate, "03-15-94"),
      FIELD(bbs.logonTimeText, "02:15 PM"),
      FIELD(bbs.logonMinute, "855"),
      DROP(DoorSysFields, lastCallTimeText, "11:05 AM"),
      FIELD(bbs.messagesLeft, "9"),
  });
}

TEST(DoorSysTest, PaddedShortFormWithMixedEndsAndCtrlZ) {
  test::Visit visit;
  session.startup.dropFilePath = kDrop + "doorsys_padded/DOOR.SYS";
  ReadDoorSys();
  // Port 0 makes the session local, so the connect speed becomes LOCAL, while doorSysSpeedText
  // still holds the 2400 from the file.
  test::ExpectFields({
      FIELD(bbs.commPortText, "COM0:"),
      FIELD(bbs.commPort, "0"),
      FIELD(bbs.localMode, "1"),
      FIELD(bbs.connectSpeedText, "LOCAL"),
      DROP(DoorSysFields, doorSysSpeedText, "2400"),
      FIELD(bbs.userName, "Mary Major"),
      FIELD(bbs.dailyDownloadKLimit, "512"),
      FIELD(bbs.logonTimeText, "10:00"),
      FIELD(bbs.logonMinute, "600"),
  });
}

TEST(DoorSysTest, PortLineDecidesBetweenCallerAndLocal) {
  const struct {
    const char* line1;
    const char* portText;
    int port;
    const char* speed;
  } cases[] = {
      {"COM2:", "COM2:", 2, "9600"},  {"COM1", "COM1", 1, "9600"},
      {"COM15", "COM15", 15, "9600"}, {"COM0:", "COM0:", 0, "LOCAL"},
      {"LOCAL", "COM0:", 0, "LOCAL"}, {"local", "COM0:", 0, "LOCAL"},
      {"COM16", "COM16", 0, "LOCAL"}, {"", "", 0, "LOCAL"},
      {"CO", "CO", 0, "LOCAL"},
  };
  for (const auto& c : cases) {
    test::Visit visit;
    visit.WriteFile("DOOR.SYS", Lines({c.line1, "9600"}));
    session.startup.dropFilePath = (visit.dir / "DOOR.SYS").string();
    ReadDoorSys();
    EXPECT_EQ(session.bbs.commPortText, c.portText) << c.line1;
    EXPECT_EQ(session.bbs.commPort, c.port) << c.line1;
    EXPECT_EQ(session.bbs.connectSpeedText, c.speed) << c.line1;
    // Local mode is tied to the port, with no column of its own: it is 1 exactly when the port is
    // 0.
    EXPECT_EQ(session.bbs.localMode, c.port == 0 ? 1 : 0) << c.line1;
  }
}

TEST(DoorSysTest, UserInfoDatOverridesItsDoorSys) {
  test::Visit visit;
  session.startup.dropFilePath = kDrop + "userinfo/DOOR.SYS";
  // DOOR.SYS has to be read first and the session must not be reset in between. The city, the
  // security level and the port checked at the end come from it, and USERINFO.DAT then replaces
  // the name, the speed and the other fields it carries.
  ReadDoorSys();
  session.startup.dropFilePath = kDrop + "userinfo/USERINFO.DAT";
  ReadUserInfoDat();
  EXPECT_EQ(session.bbs.dropFileKind, DropFileKind::UserInfoDat);
  test::ExpectFields({
      FIELD(bbs.userName, "Jim Harrer"),
      FIELD(bbs.connectSpeedText, "14400"),
      DROP(UserInfoFields, callInfoText27, "8"),
      DROP(UserInfoFields, doorSysText39, "Y"),
      FIELD(bbs.errorCorrecting, "1"),
      DROP(UserInfoFields, logonStampText, "14:22 02/22/91"),
      FIELD(bbs.logonTimeText, "14:22"),
      FIELD(bbs.logonMinute, "862"),
      DROP(UserInfoFields, callInfoText10, "14:28 02/22/91"),
      FIELD(bbs.minutesLeftAtStart, "52"),
      DROP(UserInfoFields, userInfoText9, "N"),
      DROP(UserInfoFields, userInfoNumber10, "0"),
      DROP(UserInfoFields, userInfoNumber11, "2"),
      DROP(UserInfoFields, userInfoText12, "NEWUSER"),
      DROP(UserInfoFields, userInfoNumber13, "60"),
      DROP(UserInfoFields, callInfoText36, "1"),
      FIELD(bbs.aliasName, "THEBOSS"),
      DROP(UserInfoFields, userInfoText16, "N"),
      DROP(UserInfoFields, userInfoNumber17, "4"),
      DROP(UserInfoFields, userInfoNumber18, "120"),
      FIELD(bbs.lastScanDate, "02/20/91"),
      // From the DOOR.SYS, which USERINFO.DAT does not give.
      FIELD(bbs.city, "Springfield, IL"),
      FIELD(bbs.securityLevel, "110"),
      FIELD(bbs.commPort, "2"),
  });
}

TEST(DoorSysTest, NumbersTooLargeForTheirFieldAreOverflowAtTheReadersPlace) {
  const std::string thirty(30, '7');
  // The bad value sits on the line its field is read from: the fifteenth entry for the security
  // level, the fourth for the node. The node's 40000 would fit in 32 bits but is past 32767, the
  // limit of a signed 16-bit field. userInfo picks the reader and the place that the fault must
  // report.
  const struct {
    const char* name;
    std::string bytes;
    bool userInfo;
  } cases[] = {
      {"security level (32-bit)",
       Lines({"COM1:", "9600", "8", "1", "", "", "", "", "", "A B", "", "", "", "", thirty}),
       false},
      {"node (16-bit)", Lines({"COM1:", "9600", "8", "40000"}), false},
      {"port", Lines({"COM" + thirty}), false},
      {"USERINFO.DAT line 17",
       Lines({"A", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", thirty}), true},
  };
  for (const auto& c : cases) {
    test::Visit visit;
    visit.WriteFile("FILE", c.bytes);
    // The name FILE belongs to no format. The test calls the reader itself, so the name does not
    // have to select one.
    session.startup.dropFilePath = (visit.dir / "FILE").string();
    try {
      c.userInfo ? ReadUserInfoDat() : ReadDoorSys();
      ADD_FAILURE() << "no fault: " << c.name;
    } catch (const Fault& f) {
      EXPECT_EQ(f.code, fault::kOverflow) << c.name;
      EXPECT_EQ(f.location, c.userInfo ? place::kUserInfoDat : place::kDoorSys) << c.name;
    }
  }
}

TEST(DoorSysTest, EmptyTruncatedAndHugeFilesReadWithoutHarm) {
  test::Visit visit;
  session.startup.dropFilePath = (visit.dir / "DOOR.SYS").string();

  visit.WriteFile("DOOR.SYS", "");
  ReadDoorSys();
  EXPECT_EQ(session.bbs.localMode, 1);
  EXPECT_EQ(session.bbs.logonTimeText, "10:00");

  ResetSession();
  // The path is set again after each reset, before the next read, so that the reader has a file to
  // open.
  session.startup.dropFilePath = (visit.dir / "DOOR.SYS").string();
  visit.WriteFile("DOOR.SYS", "COM3:\r\n2400\r\n8\r\n2\r\n2400\r\nY\r\nN\r\nN\r\nN\r\nBob Sm");
  ReadDoorSys();
  EXPECT_EQ(session.bbs.commPort, 3);
  EXPECT_EQ(session.bbs.userName, "Bob Sm");
  EXPECT_EQ(session.bbs.city, "");

  ResetSession();
  session.startup.dropFilePath = (visit.dir / "DOOR.SYS").string();
  // 32767 characters is the longest line accepted. The city is checked as well, to show that the
  // line after the long one is still read from the right place.
  const std::string longName(32767, 'N');
  visit.WriteFile("DOOR.SYS",
                  Lines({"COM1:", "9600", "8", "1", "9600", "Y", "N", "N", "N", longName, "City"}));
  ReadDoorSys();
  EXPECT_EQ(session.bbs.userName, longName);
  EXPECT_EQ(session.bbs.city, "City");

  // One byte more is no name a BBS writes: a clear fault, not a megabyte held.
  ResetSession();
  session.startup.dropFilePath = (visit.dir / "DOOR.SYS").string();
  visit.WriteFile("DOOR.SYS", Lines({"COM1:", "9600", "8", "1", "9600", "Y", "N", "N", "N",
                                     longName + "N", "City"}));
  try {
    ReadDoorSys();
    FAIL() << "no fault";
  } catch (const Fault& f) {
    // The code, the place and the line number in the message are all checked, so the fault has to
    // say which line was too long.
    EXPECT_EQ(f.code, 14);
    EXPECT_EQ(f.location, 30);
    EXPECT_NE(std::string(f.what()).find("line 10 of"), std::string::npos) << f.what();
  }
}

TEST(DoorSysTest, AnyBytesEndInFieldsOrTheOverflowFault) {
  // A fixed seed makes every run try the same 200 files, of up to 3999 bytes each.
  std::mt19937 random(5);
  for (int round = 0; round < 200; ++round) {
    test::Visit visit;
    std::string bytes(random() % 4000, '\0');
    for (char& b : bytes) {
      // Mostly digits and line ends, so that numbers of every size come up.
      const unsigned r = random() % 16;
      b = r < 6    ? static_cast<char>('0' + random() % 10)
          : r < 9  ? '\n'
          : r < 10 ? '\r'
                   : static_cast<char>(random() % 256);
    }
    visit.WriteFile("DOOR.SYS", bytes);
    visit.WriteFile("USERINFO.DAT", bytes);
    // If DOOR.SYS faults, USERINFO.DAT is not read in that round. When both are read, the second
    // goes on top of whatever fields the first one left in the session.
    try {
      session.startup.dropFilePath = (visit.dir / "DOOR.SYS").string();
      ReadDoorSys();
      session.startup.dropFilePath = (visit.dir / "USERINFO.DAT").string();
      ReadUserInfoDat();
    } catch (const Fault& f) {
      EXPECT_EQ(f.code, fault::kOverflow);
    }
  }
}

}  // namespace
}  // namespace ct
