// SPDX-License-Identifier: MIT
// The table of drop-file formats: which name calls for which format, and what each entry
// promises the write-back and start-up.
#include "bbs/drop_formats.h"

#include <gtest/gtest.h>

#include <string>

#include "bbs/door_session.h"

namespace ct {
namespace {

TEST(DropFormatsTest, TheNameRulesPickTheFormatByTheEndOfThePath) {
  const struct {
    const char* path;
    DropFileKind kind;  // None: no format
  } cases[] = {
      {"/bbs/node1/DOOR.SYS", DropFileKind::DoorSys},
      {"c:\\bbs\\door.sys", DropFileKind::DoorSys},
      {"/bbs/DOOR32.SYS", DropFileKind::Door32Sys},
      {"/bbs/PCBOARD.SYS", DropFileKind::PcboardSys},
      {"/bbs/USERS.SYS", DropFileKind::UsersSys},
      {"/bbs/CALLINFO.BBS", DropFileKind::CallInfoBbs},
      {"/bbs/DORINFO1.DEF", DropFileKind::DorInfoDef},
      {"/bbs/dorinfoa.def", DropFileKind::DorInfoDef},
      {"/bbs/SFDOORS.DAT", DropFileKind::SfDoorsDat},
      {"/bbs/USERINFO.DAT", DropFileKind::UserInfoDat},
      {"/bbs/GTUSER.BBS", DropFileKind::GtUserBbs},
      {"/bbs/TRIBBS.SYS", DropFileKind::TriBbsSys},
      {"/bbs/EXITINFO.BBS", DropFileKind::None},
      {"/bbs/DOOR.SYS.BAK", DropFileKind::None},
      {"", DropFileKind::None},
  };
  for (const auto& c : cases) {
    const DropFormat* format = DropFormatForPath(c.path);
    EXPECT_EQ(format == nullptr ? DropFileKind::None : format->kind, c.kind) << c.path;
  }
}

// A format written back has its writer place, 800 and its kind's number, and every text
// format a parse; one that is not written back has neither a write-back nor a format.
TEST(DropFormatsTest, EachEntryIsWholeForWhatItPromises) {
  for (const DropFormat& f : DropFormats()) {
    SCOPED_TRACE(std::string(f.name));
    EXPECT_EQ(DropFormatOfKind(f.kind), &f);
    EXPECT_NE(f.read, nullptr);
    EXPECT_EQ(f.writtenBack(), f.writerPlace() == 800 + static_cast<int>(f.kind));
    const bool text = f.linesRead > 0;
    EXPECT_EQ(text, f.parse != nullptr);
    EXPECT_EQ(text && f.writtenBack(), f.format != nullptr);
  }
  EXPECT_EQ(DropFormatOfKind(DropFileKind::None), nullptr);
  EXPECT_EQ(DropFormatOfKind(static_cast<DropFileKind>(5)), nullptr);
}

}  // namespace
}  // namespace ct
