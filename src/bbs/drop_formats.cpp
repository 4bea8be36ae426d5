// SPDX-License-Identifier: MIT
// The table of drop-file formats and the look-ups start-up and the write-back make in it.
#include "bbs/drop_formats.h"

#include "bbs/callinfo_bbs.h"
#include "bbs/door32.h"
#include "bbs/door_sys.h"
#include "bbs/dorinfo_def.h"
#include "bbs/drop_file_startup.h"
#include "bbs/drop_lines.h"
#include "bbs/gtuser_bbs.h"
#include "bbs/sfdoors_dat.h"
#include "bbs/tribbs_sys.h"
#include "bbs/userinfo_dat.h"
#include "bbs/write_back.h"

namespace ct {

namespace {

using K = DropFileKind;

// The parses that need nothing of the clock or the name, in the table's form.
ParsedDrop UserInfoParse(std::string_view bytes, const DropContext&, BbsSaid start) {
  return ParseUserInfoDat(bytes, std::move(start));
}
ParsedDrop CallInfoParse(std::string_view bytes, const DropContext&, BbsSaid start) {
  return ParseCallInfoBbs(bytes, std::move(start));
}

constexpr DropFormat kFormats[] = {
    {K::PcboardSys, "PCBOARD.SYS", "PCBOARD.SYS", 11, false, place::kPcboardSys, 0,
     ReadPcboardSysFormat, WriteBackPcboardSys, nullptr, nullptr},
    {K::UsersSys, "USERS.SYS", "USERS.SYS", 9, false, place::kPcboardSys, 0, ReadUsersSysFormat,
     WriteBackUsersSys, nullptr, nullptr},
    {K::DoorSys, "DOOR.SYS", "DOOR.SYS", 8, false, place::kDoorSys, kDoorSysLines, ReadTextDropFile,
     WriteBackTextFile, ParseDoorSys, FormatDoorSys},
    {K::CallInfoBbs, "CALLINFO.BBS", "CALLINFO.BBS", 12, false, place::kCallInfoBbs, kCallInfoLines,
     ReadTextDropFile, WriteBackTextFile, CallInfoParse, FormatCallInfoBbs},
    // The x of DORINFOx.DEF is the node: the name is looked for anywhere in the last 12.
    {K::DorInfoDef, "DORINFOx.DEF", "DORINFO", 12, true, place::kDorInfoDef, kDorInfoLines,
     ReadTextDropFile, WriteBackTextFile, ParseDorInfoDef, FormatDorInfoDef},
    {K::SfDoorsDat, "SFDOORS.DAT", "SFDOORS.DAT", 11, false, place::kSfDoorsDat, kSfDoorsLines,
     ReadTextDropFile, WriteBackTextFile, ParseSfDoorsDat, FormatSfDoorsDat},
    // Wildcat! writes it beside a DOOR.SYS; both are read, USERINFO.DAT last.
    {K::UserInfoDat, "USERINFO.DAT", "USERINFO.DAT", 12, false, place::kUserInfoDat, kUserInfoLines,
     ReadUserInfoDatWithDoorSys, WriteBackTextFile, UserInfoParse, FormatUserInfoDat},
    // No port or node of its own: lines 5 and 6 of the configuration give them.
    {K::GtUserBbs, "GTUSER.BBS", "GTUSER.BBS", 10, false, place::kGtUserBbs, 1,
     ReadGtUserBbsWithConfig, nullptr, ParseGtUserBbs, nullptr},
    // The lines after the 18 the door reads are kept for the write-back.
    {K::TriBbsSys, "TRIBBS.SYS", "TRIBBS.SYS", 10, false, place::kTriBbsSys,
     kTriBbsLines + kTriBbsExtraLines, ReadTextDropFile, WriteBackTextFile, ParseTriBbsSys,
     FormatTriBbsSys},
    {K::Door32Sys, "DOOR32.SYS", "DOOR32.SYS", 10, false, kDoor32SysPlace, kDoor32Lines,
     ReadTextDropFile, nullptr, ParseDoor32Sys, nullptr},
};

consteval bool EachKindOnceWithRoomForItsTail() {
  for (std::size_t i = 0; i < std::size(kFormats); ++i) {
    const DropFormat& f = kFormats[i];
    if (f.span < f.tail.size()) return false;
    for (std::size_t j = 0; j < i; ++j) {
      if (kFormats[j].kind == f.kind) return false;
    }
  }
  return true;
}
static_assert(EachKindOnceWithRoomForItsTail());

}  // namespace

std::span<const DropFormat> DropFormats() {
  return kFormats;
}

const DropFormat* DropFormatForPath(const std::string& path) {
  const std::string upper = UpperAscii(path);
  for (const DropFormat& f : kFormats) {
    const std::string_view end =
        std::string_view(upper).substr(upper.size() < f.span ? 0 : upper.size() - f.span);
    if (f.inside ? end.find(f.tail) != std::string_view::npos : end == f.tail) return &f;
  }
  return nullptr;
}

const DropFormat* DropFormatOfKind(DropFileKind kind) {
  for (const DropFormat& f : kFormats) {
    if (f.kind == kind) return &f;
  }
  return nullptr;
}

}  // namespace ct
