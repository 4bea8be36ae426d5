// SPDX-License-Identifier: MIT
// Every committed drop-file fixture makes the write-back's round trip: parsed, formatted,
// parsed and formatted again, it is written the same way the second time; and a parse
// takes nothing from the session it is not given.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "base/fault.h"
#include "bbs/door_session.h"
#include "bbs/door_sys.h"
#include "bbs/dorinfo_def.h"
#include "bbs/drop_formats.h"
#include "bbs/pcboard.h"
#include "bbs/sfdoors_dat.h"
#include "pcboard_fixture.h"
#include "support/drop_round_trip.h"

namespace ct {
namespace {

using test::FileBytes;
using test::RoundTripContext;

// Puts stored drop files and PCBoard records through the round-trip helpers, each of which returns
// a text that must be empty. A table pairs each text fixture with the format whose parse and
// format functions are run on it; kinds with a parser alone go through the read-only helper.
// PCBoard files are first cut to one record, and each record is tried on its own. The last two
// tests call parsers directly with a context and inspect the returned fields and fault; there the
// global session is set just to show that a parse leaves it as it was.
const std::string kFixtures = std::string(CHERRY_FIXTURES) + "/";

struct TextFixture {
  const char* file;  // under tests/fixtures/
  DropFileKind kind;
};

const TextFixture kTextFixtures[] = {
    {"drop/doorsys/DOOR.SYS", DropFileKind::DoorSys},
    {"drop/doorsys_lf/door.sys", DropFileKind::DoorSys},
    {"drop/doorsys_padded/DOOR.SYS", DropFileKind::DoorSys},
    {"drop/doorsys_short/DOOR.SYS", DropFileKind::DoorSys},
    {"drop/userinfo/DOOR.SYS", DropFileKind::DoorSys},
    {"writeback/DOOR31.SYS", DropFileKind::DoorSys},
    {"writeback/DOOR33.SYS", DropFileKind::DoorSys},
    {"writeback/DOOR52.SYS", DropFileKind::DoorSys},
    {"writeback/DOOR52.SYS.expected", DropFileKind::DoorSys},
    {"drop/userinfo/USERINFO.DAT", DropFileKind::UserInfoDat},
    {"writeback/USERINFO.DAT", DropFileKind::UserInfoDat},
    {"writeback/USERINFO.DAT.expected", DropFileKind::UserInfoDat},
    {"drop/callinfo/CALLINFO.BBS", DropFileKind::CallInfoBbs},
    {"drop/callinfo30/CALLINFO.BBS", DropFileKind::CallInfoBbs},
    {"writeback/CALLINFO-3.BBS", DropFileKind::CallInfoBbs},
    {"writeback/CALLINFO-5.BBS", DropFileKind::CallInfoBbs},
    {"writeback/CALLINFO-6.BBS", DropFileKind::CallInfoBbs},
    {"writeback/CALLINFO-6.BBS.expected", DropFileKind::CallInfoBbs},
    {"drop/dorinfo/DORINFO1.DEF", DropFileKind::DorInfoDef},
    {"drop/dorinfo/DORINFOA.DEF", DropFileKind::DorInfoDef},
    {"writeback/DORINFO1.DEF", DropFileKind::DorInfoDef},
    {"writeback/DORINFO2.DEF", DropFileKind::DorInfoDef},
    {"writeback/DORINFO2.DEF.expected", DropFileKind::DorInfoDef},
    {"drop/sfdoors/SFDOORS.DAT", DropFileKind::SfDoorsDat},
    {"writeback/SFDOORS.DAT", DropFileKind::SfDoorsDat},
    {"writeback/SFDOORS.DAT.expected", DropFileKind::SfDoorsDat},
    {"drop/tribbs/TRIBBS.SYS", DropFileKind::TriBbsSys},
    {"writeback/TRIBBS.SYS", DropFileKind::TriBbsSys},
    {"writeback/TRIBBS-20.SYS", DropFileKind::TriBbsSys},
    {"writeback/TRIBBS-20.SYS.expected", DropFileKind::TriBbsSys},
    // What real boards write, in their own layouts.
    {"drop/icyboard_doorsys/DOOR.SYS", DropFileKind::DoorSys},
    {"drop/icyboard_tribbs/TRIBBS.SYS", DropFileKind::TriBbsSys},
    {"drop/wwiv_callinfo/CALLINFO.BBS", DropFileKind::CallInfoBbs},
    // The formats that are never written back: the same bytes give the same fields again.
    {"drop/gtuser/GTUSER.BBS", DropFileKind::GtUserBbs},
    {"drop/door32_envy/door32.sys", DropFileKind::Door32Sys},
    {"drop/door32_wwiv/door32.sys", DropFileKind::Door32Sys},
};

TEST(RoundTripTest, TextFixturesAreWrittenTheSameWayTwice) {
  for (const TextFixture& f : kTextFixtures) {
    SCOPED_TRACE(f.file);
    const DropFormat& format = *DropFormatOfKind(f.kind);
    const std::string bytes = FileBytes(kFixtures + f.file);
    ASSERT_FALSE(bytes.empty());
    // The parse must take the fixture, or there is no round trip to check.
    ASSERT_FALSE(format.parse(bytes, RoundTripContext(), BbsSaid{}).fault);
    EXPECT_EQ(test::DropRoundTrip(format, bytes, RoundTripContext()), "");
  }
}

// Every text format of the table is checked on a file of its own; a new format without one
// shows here.
TEST(RoundTripTest, EveryTextFormatOfTheTableHasAFixture) {
  for (const DropFormat& format : DropFormats()) {
    if (format.parse == nullptr) continue;
    SCOPED_TRACE(std::string(format.name));
    EXPECT_TRUE(std::any_of(std::begin(kTextFixtures), std::end(kTextFixtures),
                            [&](const TextFixture& f) { return f.kind == format.kind; }));
  }
}

// Icy Board's 51 lines go back as 51 lines whatever they hold: with no main directory the
// format's own layout would stop at line 32.
TEST(RoundTripTest, IcyBoardsDoorSysKeepsItsLayoutWithEmptyDirectories) {
  std::string bytes = FileBytes(kFixtures + "drop/icyboard_doorsys/DOOR.SYS");
  const std::string dirs = "C:\\HOME\r\nC:\\MSGS\r\n";
  bytes.replace(bytes.find(dirs), dirs.size(), "\r\n\r\n");
  ASSERT_FALSE(test::kDoorSysFormat.parse(bytes, RoundTripContext()).fault);
  EXPECT_EQ(test::TextRoundTrip(test::kDoorSysFormat, bytes, RoundTripContext()), "");
  const std::string written =
      test::kDoorSysFormat.format(test::kDoorSysFormat.parse(bytes, RoundTripContext()));
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 51);
}

TEST(RoundTripTest, ReadOnlyFormatsParseTheSameAgain) {
  const std::string door32 =
      "2\r\n7\r\n38400\r\nFuzz BBS\r\n3\r\nJane Caller\r\nJane\r\n20\r\n"
      "45\r\n1\r\n2\r\n";
  EXPECT_EQ(test::ReadOnlyRoundTrip(*DropFormatOfKind(DropFileKind::Door32Sys), door32,
                                    RoundTripContext()),
            "");
}

TEST(RoundTripTest, PcboardFixturesAreWrittenTheSameWayTwice) {
  for (const char* file :
       {"pcboard/pcboard-128.sys", "pcboard/pcboard-148.sys", "writeback/pcboard-128.sys.kind1",
        "writeback/pcboard-128.sys.kind2", "writeback/pcboard-148.sys.kind1"}) {
    SCOPED_TRACE(file);
    // substr takes at most this many bytes, so a longer fixture is cut and a shorter one goes in
    // whole.
    const std::string record = FileBytes(kFixtures + file).substr(0, kPcboardSysSize);
    // The kind is an argument of the helper and is not read from the record, so the same bytes are
    // tried as both.
    for (const PcboardKind kind : {PcboardKind::PcboardSys, PcboardKind::UsersSys}) {
      EXPECT_EQ(test::PcboardSysRoundTrip(record, kind), "");
    }
  }
  for (const char* file : {"pcboard/USERS", "writeback/USERS.kind1", "writeback/USERS.kind2",
                           "writeback/USERS.kind1-record3"}) {
    const std::string users = FileBytes(kFixtures + file);
    // A remainder would make the last substr below a partial record, so the loop is not entered
    // with one.
    ASSERT_EQ(users.size() % kUsersRecordSize, 0u) << file;
    for (std::size_t at = 0; at < users.size(); at += kUsersRecordSize) {
      // The trace gives a byte offset: record n, counted from 0, starts at n times
      // kUsersRecordSize.
      SCOPED_TRACE(std::string(file) + " record at " + std::to_string(at));
      const std::string record = users.substr(at, kUsersRecordSize);
      for (const PcboardKind kind : {PcboardKind::PcboardSys, PcboardKind::UsersSys}) {
        EXPECT_EQ(test::UsersRecordRoundTrip(record, kind), "");
      }
    }
  }
  for (const char* file :
       {"pcboard/users-258-1499.sys", "pcboard/users-258-1530.sys", "pcboard/users-285-1499.sys",
        "pcboard/users-285-1500.sys", "writeback/users-258-1499.sys.kind2",
        "writeback/users-258-1530.sys.kind2", "writeback/users-285-1499.sys.kind2",
        "writeback/users-285-1500.sys.kind2"}) {
    SCOPED_TRACE(file);
    std::string record = FileBytes(kFixtures + file).substr(0, kUsersSysLongSize);
    // The layout's length is applied only to shorten. With a 258-byte record and a layout of 285,
    // min keeps 258; resize alone would add 27 NUL bytes that the file never had.
    record.resize(std::min(record.size(), UsersSysLayout(record)));
    EXPECT_EQ(test::UsersSysRoundTrip(record, RoundTripContext()), "");
  }
}

// The clock and the drop file's name come in with the context; the session is only what the
// parse is handed.
TEST(RoundTripTest, AParseTakesTheClockAndTheNameFromItsContext) {
  ResetSession();
  session.bbs.userName = "Left Alone";
  const DropContext context{"23:59", 23 * 60 + 59, "12-31-1999", "/bbs/node7/DORINFOC.DEF"};
  const ParsedDrop parsed =
      ParseDorInfoDef(FileBytes(kFixtures + "drop/dorinfo/DORINFO1.DEF"), context);
  ASSERT_FALSE(parsed.fault);
  EXPECT_EQ(parsed.said.nodeNumber, 12);
  EXPECT_EQ(parsed.said.logonTimeText, "23:59");
  EXPECT_EQ(parsed.said.logonMinute, 23 * 60 + 59);
  EXPECT_EQ(session.bbs.userName, "Left Alone");
  const ParsedDrop sf = ParseSfDoorsDat(FileBytes(kFixtures + "drop/sfdoors/SFDOORS.DAT"), context);
  ASSERT_FALSE(sf.fault);
  EXPECT_EQ(sf.said.lastCallDate, "12-31-99");
}

// A number too large for its field: the fault and its place come back with the fields read
// before it, and nothing is thrown.
TEST(RoundTripTest, AFaultComesBackWithTheFieldsReadBeforeIt) {
  const std::string bytes = "COM1:\r\n2400\r\n8\r\n99999\r\n";
  const ParsedDrop parsed = ParseDoorSys(bytes, RoundTripContext());
  ASSERT_TRUE(parsed.fault);
  EXPECT_EQ(parsed.fault->code, fault::kOverflow);
  EXPECT_EQ(parsed.fault->place, place::kDoorSys);
  EXPECT_EQ(parsed.said.commPortText, "COM1:");
  EXPECT_EQ(std::get<DoorSysFields>(parsed.own).dataBits, 8);
}

}  // namespace
}  // namespace ct
