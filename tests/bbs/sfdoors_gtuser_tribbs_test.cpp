// SPDX-License-Identifier: MIT
// SFDOORS.DAT, GTUSER.BBS and TRIBBS.SYS read into the session, field by field.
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

// Stores the bytes under the given name in the visit's own directory, points the session at them
// and runs the reader. The reader takes no arguments, so the path has to be set before the call,
// and its results are then checked in the global session. The name is passed along as well,
// because each format is read under its usual file name.
void ReadAs(test::Visit& visit, const std::string& name, const std::string& bytes,
            void (*reader)()) {
  visit.WriteFile(name, bytes);
  session.startup.dropFilePath = (visit.dir / name).string();
  reader();
}

TEST(SfDoorsTest, FullFileFillsEveryField) {
  test::Visit visit;
  // The fixture is read where it lies, since a read changes nothing. The tests that need altered
  // lines write their own copy through ReadAs.
  session.startup.dropFilePath = kDrop + "sfdoors/SFDOORS.DAT";
  ReadSfDoorsDat();
  EXPECT_EQ(session.bbs.dropFileKind, DropFileKind::SfDoorsDat);
  test::ExpectFields({
      FIELD(bbs.userRecordNumber, "17"),
      FIELD(bbs.userName, "JOHN DOE"),
      FIELD(bbs.password, "SECRET"),
      FIELD(bbs.firstName, "JOHN"),
      FIELD(bbs.connectSpeedText, "2400"),
      FIELD(bbs.commPort, "2"),
      FIELD(bbs.minutesLeftAtStart, "45"),
      DROP(SfDoorsFields, sfNumber8, "12345"),
      DROP(SfDoorsFields, sfText9, "C:\\SF\\"),
      DROP(SfDoorsFields, sfAnsiText, "true"),
      FIELD(bbs.ansiDetected, "-1"),  // "true" in lower case counts
      FIELD(bbs.graphicsOn, "-1"),
      FIELD(bbs.securityLevel, "110"),
      FIELD(bbs.totalUploads, "12"),
      FIELD(bbs.totalDownloads, "34"),
      FIELD(bbs.timeAllowed, "60"),
      DROP(SfDoorsFields, sfNumber15, "34200"),
      FIELD(bbs.logonTimeText, "9:30"),
      FIELD(bbs.logonMinute, "600"),  // from the clock; line 15 leaves it
      DROP(SfDoorsFields, sfNumber16, "0"),
      DROP(SfDoorsFields, sfText17, "FALSE"),
      DROP(SfDoorsFields, sfText18, "FALSE"),
      DROP(SfDoorsFields, sfText19, "FALSE"),
      DROP(SfDoorsFields, sfText20, "0"),
      FIELD(bbs.errorCorrecting, "1"),
      DROP(SfDoorsFields, sfText22, "0"),
      DROP(SfDoorsFields, sfText23, "0"),
      FIELD(bbs.nodeNumber, "3"),
      DROP(SfDoorsFields, sfNumber25, "0"),
      FIELD(bbs.filesDownloadedToday, "2"),
      FIELD(bbs.dailyDownloadKLimit, "1000"),
      FIELD(bbs.dailyDownloadK, "150"),
      FIELD(bbs.uploadKTotal, "500"),
      FIELD(bbs.downloadKTotal, "700"),
      FIELD(bbs.homePhone, "217-555-1212"),
      FIELD(bbs.city, "SPRINGFIELD, IL"),
      DROP(SfDoorsFields, dorInfoText13, "X"),
      FIELD(bbs.displayOn, "-1"),
      FIELD(bbs.lastCallDate, "03-17-96"),
      FIELD(bbs.timesOn, "1"),
  });
}

TEST(SfDoorsTest, LogonSecondsAndTheLocalSpeed) {
  // Seconds become hours and minutes without zero padding: 32700 is 9 hours and 300 seconds, so
  // "9:5", and 86399 is 23:59. A negative count is cut towards zero and not rejected: -100 gives
  // hour 0 and minute -1. A speed of 0 or an empty speed line reads as LOCAL.
  const struct {
    const char* speed;
    const char* seconds;
    const char* connect;
    const char* logon;
  } cases[] = {
      {"2400", "34200", "2400", "9:30"},  {"2400", "32700", "2400", "9:5"},
      {"0", "0", "LOCAL", "0:0"},         {"", "86399", "LOCAL", "23:59"},
      {"19200", "-100", "19200", "0:-1"},
  };
  for (const auto& c : cases) {
    test::Visit visit;
    auto lines = FixtureLines("sfdoors/SFDOORS.DAT", 33);
    lines[4] = c.speed;
    lines[14] = c.seconds;
    // The unchanged fixture turns ANSI on, so the 0 expected below can only come from this line.
    lines[9] = "FALSE";
    lines[32] = "";
    ReadAs(visit, "SFDOORS.DAT", Join(lines), ReadSfDoorsDat);
    EXPECT_EQ(session.bbs.connectSpeedText, c.connect) << c.seconds;
    EXPECT_EQ(session.bbs.logonTimeText, c.logon) << c.seconds;
    EXPECT_EQ(session.bbs.ansiDetected, 0);
    // An empty line 33 is no line 33: nothing to keep, and the write-back writes 32 lines.
    EXPECT_EQ(std::get<SfDoorsFields>(session.dropFields).dorInfoText13, "");
  }
}

TEST(GtUserTest, FixtureLineIsCutAtItsBlanks) {
  test::Visit visit;
  // Ten minutes past the logon time in the line. The logonMinute of 600 expected below must
  // therefore come from the line, as the clock would give 610.
  visit.fake.clockImpl.Set({1996, 3, 17}, 10, 10, 0);
  session.startup.dropFilePath = kDrop + "gtuser/GTUSER.BBS";
  ReadGtUserBbs();
  EXPECT_EQ(session.bbs.dropFileKind, DropFileKind::GtUserBbs);
  test::ExpectFields({
      FIELD(bbs.securityLevel, "1"),
      FIELD(bbs.firstName, "John"),
      FIELD(bbs.lastName, "Smith"),
      FIELD(bbs.userName, "John Smith"),
      FIELD(bbs.isSysop, "1"),
      FIELD(bbs.portSpeedText, "19200"),
      FIELD(bbs.connectSpeedText, "2400"),
      FIELD(bbs.graphicsOn, "-1"),
      FIELD(bbs.lastCallDate, "03/15/94"),
      FIELD(bbs.logonTimeText, "10:00"),
      FIELD(bbs.logonMinute, "600"),
      FIELD(bbs.minutesLeftAtStart, "35"),  // the smaller limit, 45, less 10 minutes on
      FIELD(bbs.displayOn, "-1"),
  });
}

TEST(GtUserTest, SecurityLetters) {
  // Levels run backwards through each group: z to a are 1 to 26, Z to A are 27 to 52, 9 to 0 are
  // 53 to 62, and the other characters tried here give 63. So 'A' is 27 + 25 = 52. '\xe9' is
  // negative where char is signed, which a lookup by character has to survive.
  const struct {
    char first;
    int level;
  } cases[] = {{'z', 1},  {'y', 2},  {'a', 26}, {'Z', 27},   {'A', 52},
               {'9', 53}, {'0', 62}, {'#', 63}, {'\xe9', 63}};
  for (const auto& c : cases) {
    test::Visit visit;
    ReadAs(visit, "GTUSER.BBS",
           std::string(1, c.first) + " John Smith -- 2400 ANSI 03/15/94 60 45 10:00\r\n",
           ReadGtUserBbs);
    EXPECT_EQ(session.bbs.securityLevel, c.level) << c.first;
    EXPECT_EQ(session.bbs.isSysop, 0);
  }
}

TEST(GtUserTest, VariantsOfTheLine) {
  // Minutes left are the smaller limit less the time since logon. Across midnight, 23:50 to 0:10
  // counts as 20 minutes, so 45 - 20 = 25. Without limits or a logon time both read as 0, and at
  // 10:00 that leaves 0 - 600 = -600; the result is not held at zero.
  const struct {
    const char* name;
    const char* line;
    int hour, minute;
    // First and last name joined by one blank, even when a part is missing: an empty line gives "
    // ". A semicolon as last name turns into a blank, so "John" ends in two.
    const char* userName;
    const char* connect;
    int localMode;
    int graphics;
    int minutesLeft;
  } cases[] = {
      {"semicolon last name", "A John ; -- 2400 ANSI 03/15/94 60 45 10:00", 10, 10, "John  ",
       "2400", 0, -1, 35},
      {"local speed", "A John Smith -- LOCAL MONO 03/15/94 30 90 10:00", 10, 0, "John Smith",
       "LOCAL", 1, 0, 30},
      {"across midnight", "A John Smith -- 2400 ANSI 03/15/94 60 45 23:50", 0, 10, "John Smith",
       "2400", 0, -1, 25},
      {"cut short", "z John", 10, 0, "John ", "", 0, 0, -600},
      {"empty", "", 10, 0, " ", "", 0, 0, -600},
  };
  for (const auto& c : cases) {
    test::Visit visit;
    visit.fake.clockImpl.Set({1996, 3, 17}, c.hour, c.minute, 0);
    // The line end is added here, so the "empty" case is a file with one empty line and not a file
    // of no bytes.
    ReadAs(visit, "GTUSER.BBS", std::string(c.line) + "\r\n", ReadGtUserBbs);
    EXPECT_EQ(session.bbs.userName, c.userName) << c.name;
    EXPECT_EQ(session.bbs.connectSpeedText, c.connect) << c.name;
    EXPECT_EQ(session.bbs.localMode, c.localMode) << c.name;
    EXPECT_EQ(session.bbs.graphicsOn, c.graphics) << c.name;
    EXPECT_EQ(session.bbs.minutesLeftAtStart, c.minutesLeft) << c.name;
  }
}

TEST(TriBbsTest, FullFileFillsEveryField) {
  test::Visit visit;
  // Planted before the read to show that a sysop name of two words in the file replaces the
  // configured first name.
  session.bbs.sysopFirstName = "Configured";
  session.startup.dropFilePath = kDrop + "tribbs/TRIBBS.SYS";
  ReadTriBbsSys();
  EXPECT_EQ(session.bbs.dropFileKind, DropFileKind::TriBbsSys);
  test::ExpectFields({
      FIELD(bbs.userRecordNumber, "1"),
      FIELD(bbs.isSysop, "1"),
      FIELD(bbs.userName, "John Doe "),  // the trailing blank is kept
      FIELD(bbs.firstName, "John"),
      FIELD(bbs.password, "SECRET"),
      FIELD(bbs.securityLevel, "110"),
      FIELD(bbs.expertModeText, "N"),
      FIELD(bbs.ansiDetected, "-1"),
      FIELD(bbs.minutesLeftAtStart, "60"),
      FIELD(bbs.homePhone, "217-555-1212"),
      FIELD(bbs.city, "Springfield, IL"),
      FIELD(bbs.birthDate, "07/04/70"),
      FIELD(bbs.nodeNumber, "2"),
      FIELD(bbs.commPort, "1"),
      FIELD(bbs.connectSpeedText, "LOCAL"),
      FIELD(bbs.portSpeedText, "LOCAL"),
      DROP(TriBbsFields, tribbsText15, "Z"),
      FIELD(bbs.errorCorrecting, "-1"),
      DROP(TriBbsFields, dropBbsName, "Cherry BBS"),
      FIELD(bbs.sysopName, "Jane Sysop"),
      FIELD(bbs.sysopFirstName, "Jane"),
      FIELD(bbs.sysopLastName, "Sysop"),
      FIELD(bbs.displayOn, "-1"),
      FIELD(bbs.logonTimeText, "10:00"),
      FIELD(bbs.logonMinute, "600"),
      FIELD(bbs.timesOn, "1"),
      FIELD(bbs.lastCallDate, "01-01-80"),
  });
}

TEST(TriBbsTest, LongerFilesSpeedsAndAOneWordSysop) {
  for (int extra : {0, 1, 2}) {
    test::Visit visit;
    // Markers for the configured names. A sysop name of one word cannot be split, so both must
    // come through the read unchanged.
    session.bbs.sysopFirstName = "Conf";
    session.bbs.sysopLastName = "Igured";
    auto lines = FixtureLines("tribbs/TRIBBS.SYS", 18);
    lines[12] = "14400";
    lines[13] = "0";
    // Blanks on both sides are trimmed from the sysop name, unlike the trailing blank of the user
    // name in the test above.
    lines[17] = " Jane ";
    for (int i = 0; i < extra; ++i) lines.push_back("extra line " + std::to_string(i));
    ReadAs(visit, "TRIBBS.SYS", Join(lines), ReadTriBbsSys);
    EXPECT_EQ(session.bbs.connectSpeedText, "14400") << extra;
    EXPECT_EQ(session.bbs.portSpeedText, "14400") << extra;
    EXPECT_EQ(session.bbs.sysopName, "Jane") << extra;
    EXPECT_EQ(session.bbs.sysopFirstName, "Conf") << extra;
    EXPECT_EQ(session.bbs.sysopLastName, "Igured") << extra;
  }
}

TEST(SfGtTriTest, DamagedFilesEndInFieldsOrTheOverflowFault) {
  // Thirty digits are too many even for a 64-bit integer, so a numeric field holding them has to
  // end in the overflow fault. Each case also checks the place, which tells the three readers
  // apart.
  const std::string thirty(30, '9');
  const struct {
    const char* name;
    std::string bytes;
    void (*reader)();
    int place;
  } overflowing[] = {
      {"SFDOORS.DAT", "1\r\nA\r\nB\r\nC\r\n2400\r\n" + thirty + "\r\n", ReadSfDoorsDat,
       place::kSfDoorsDat},
      {"GTUSER.BBS", "z John Smith -- 2400 ANSI 03/15/94 " + thirty + " " + thirty + " 10:00",
       ReadGtUserBbs, place::kGtUserBbs},
      {"TRIBBS.SYS", "1\r\nA B\r\nC\r\n" + thirty + "\r\n", ReadTriBbsSys, place::kTriBbsSys},
  };
  for (const auto& c : overflowing) {
    test::Visit visit;
    try {
      ReadAs(visit, c.name, c.bytes, c.reader);
      ADD_FAILURE() << "no fault: " << c.name;
    } catch (const Fault& f) {
      EXPECT_EQ(f.code, fault::kOverflow) << c.name;
      EXPECT_EQ(f.location, c.place) << c.name;
    }
  }

  // A fixed seed, and an engine whose sequence the C++ standard defines, give the same bytes on
  // each run, so a failing round can be repeated.
  std::mt19937 random(11);
  for (int round = 0; round < 200; ++round) {
    test::Visit visit;
    // Sizes run from 0 to 2999, so an empty file is possible too.
    std::string bytes(random() % 3000, '\0');
    for (char& b : bytes) {
      // Of 16 values, 6 give a digit, 3 a line end, 3 a blank and 4 an arbitrary byte. Purely
      // random bytes would rarely form the lines and long numbers that reach the numeric fields.
      const unsigned r = random() % 16;
      b = r < 6    ? static_cast<char>('0' + random() % 10)
          : r < 9  ? '\n'
          : r < 12 ? ' '
                   : static_cast<char>(random() % 256);
    }
    const std::pair<const char*, void (*)()> readers[] = {{"SFDOORS.DAT", ReadSfDoorsDat},
                                                          {"GTUSER.BBS", ReadGtUserBbs},
                                                          {"TRIBBS.SYS", ReadTriBbsSys}};
    // All three readers get the same bytes within one visit, so the second and third also start
    // from whatever the reader before them left in the session.
    for (auto [name, reader] : readers) {
      // Finishing without a fault is as good as an overflow here. Another fault code fails the
      // check, and an exception of another type fails the test.
      try {
        ReadAs(visit, name, bytes, reader);
      } catch (const Fault& f) {
        EXPECT_EQ(f.code, fault::kOverflow);
      }
    }
  }
}

}  // namespace
}  // namespace ct
