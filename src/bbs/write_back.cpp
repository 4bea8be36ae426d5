// The write-back at the end of a caller run: the writer of the kind of drop file that was read.
#include "bbs/write_back.h"

#include "bbs/door_session.h"
#include "bbs/pcboard_writers.h"
#include "bbs/text_writers.h"

namespace ct {

namespace {

// Kind 5 was never given to a drop file; GTUSER.BBS and DOOR32.SYS are not written back.
constexpr std::int16_t kUnusedKind = 5;

}  // namespace

WriteBackResult WriteBackDropFile() {
  switch (session.dropFileKind) {
    case DropFileKind::PcboardSys:
      WritePcboardSys();
      break;
    case DropFileKind::UsersSys:
      WriteUsersSys();
      break;
    case DropFileKind::DoorSys:
      WriteDoorSys();
      break;
    case DropFileKind::CallInfoBbs:
      WriteCallInfoBbs();
      break;
    case DropFileKind::DorInfoDef:
      WriteDorInfoDef();
      break;
    case DropFileKind::SfDoorsDat:
      WriteSfDoorsDat();
      break;
    case DropFileKind::UserInfoDat:
      WriteUserInfoDat();
      break;
    case DropFileKind::TriBbsSys:
      WriteTriBbsSys();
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
