// The write-back at the end of a caller run: the kind's format applied to the session (and,
// for the PCBoard records, to the bytes start-up kept), and the file written.
#include "bbs/write_back.h"

#include <cstdint>
#include <string>

#include "bbs/callinfo_bbs.h"
#include "bbs/door_session.h"
#include "bbs/door_sys.h"
#include "bbs/dorinfo_def.h"
#include "bbs/drop_file_io.h"
#include "bbs/drop_lines.h"
#include "bbs/pcboard.h"
#include "bbs/pcboard_sys.h"
#include "bbs/sfdoors_dat.h"
#include "bbs/tribbs_sys.h"
#include "bbs/userinfo_dat.h"
#include "bbs/users_record.h"
#include "bbs/users_sys.h"

namespace ct {

namespace {

// Kind 5 was never given to a drop file; GTUSER.BBS and DOOR32.SYS are not written back.
constexpr std::int16_t kUnusedKind = 5;
// Fault locations of the writers: 800 and the kind's number.
constexpr int kPlaceBase = 800;

int WriterPlace(DropFileKind kind) {
  return kPlaceBase + static_cast<int>(kind);
}

// A text drop file replaces the one that was read, in one step.
void ReplaceDropFile(const std::string& content) {
  ReplaceFileContent(ResolveDropPath(session.dropFilePath), content,
                     WriterPlace(session.dropFileKind));
}

// A record the USERS file did not have is not written: writing it would lengthen the
// BBS's user file with records that belong to nobody.
void WriteUsersRecord(int place) {
  const PcboardRecords& kept = session.pcboardRecords;
  if (!kept.usersRecordInFile || kept.usersRecord.empty()) return;
  const std::int64_t offset =
      (std::int64_t{kept.usersRecordNumber} - 1) * std::int64_t{kUsersRecordSize};
  WriteInPlace(kept.usersPath, offset, FormatUsersRecord(session, kept.usersRecord), place);
}

void WritePcboardSysRecord(PcboardKind kind, int place) {
  const PcboardRecords& kept = session.pcboardRecords;
  if (kept.pcboardSys.empty()) return;
  WriteInPlace(kept.pcboardSysPath, 0, FormatPcboardSys(session, kept.pcboardSys, kind), place);
}

void WriteUsersSysRecord(int place) {
  const PcboardRecords& kept = session.pcboardRecords;
  if (kept.usersSys.empty()) return;
  WriteInPlace(kept.usersSysPath, 0, FormatUsersSys(session, kept.usersSys, ClockHhMm()), place);
}

}  // namespace

WriteBackResult WriteBackDropFile() {
  switch (session.dropFileKind) {
    case DropFileKind::PcboardSys: {
      const int place = WriterPlace(DropFileKind::PcboardSys);
      WriteUsersRecord(place);
      WritePcboardSysRecord(PcboardKind::PcboardSys, place);
      break;
    }
    case DropFileKind::UsersSys: {
      const int place = WriterPlace(DropFileKind::UsersSys);
      WriteUsersRecord(place);
      WritePcboardSysRecord(PcboardKind::UsersSys, place);
      WriteUsersSysRecord(place);
      break;
    }
    case DropFileKind::DoorSys:
      ReplaceDropFile(FormatDoorSys(session));
      break;
    case DropFileKind::CallInfoBbs:
      ReplaceDropFile(FormatCallInfoBbs(session));
      break;
    case DropFileKind::DorInfoDef:
      ReplaceDropFile(FormatDorInfoDef(session));
      break;
    case DropFileKind::SfDoorsDat:
      ReplaceDropFile(FormatSfDoorsDat(session));
      break;
    case DropFileKind::UserInfoDat:
      ReplaceDropFile(FormatUserInfoDat(session));
      break;
    case DropFileKind::TriBbsSys:
      ReplaceDropFile(FormatTriBbsSys(session));
      break;
    case DropFileKind::GtUserBbs:
    case DropFileKind::Door32Sys:
      return WriteBackResult::NothingToWrite;
    default:
      if (static_cast<std::int16_t>(session.dropFileKind) == kUnusedKind) {
        return WriteBackResult::NothingToWrite;
      }
      return WriteBackResult::UnknownKind;
  }
  return WriteBackResult::Written;
}

}  // namespace ct
