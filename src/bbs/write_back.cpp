// SPDX-License-Identifier: MIT
// The write-back at the end of a caller run: the kind's entry in the table of formats, its
// format applied to the session (and, for the PCBoard records, to the bytes start-up kept),
// and the file written.
#include "bbs/write_back.h"

#include <cstdint>
#include <string>

#include "bbs/door_session.h"
#include "bbs/drop_fields.h"
#include "bbs/drop_file_io.h"
#include "bbs/drop_formats.h"
#include "bbs/drop_lines.h"
#include "bbs/pcboard.h"
#include "bbs/pcboard_sys.h"
#include "bbs/users_record.h"
#include "bbs/users_sys.h"

namespace ct {

namespace {

// Kind 5 was never given to a drop file.
constexpr std::int16_t kUnusedKind = 5;

// A record the USERS file did not have is not written: writing it would lengthen the
// BBS's user file with records that belong to nobody.
void WriteUsersRecord(int place) {
  const PcboardRecords& kept = drop::HeldOwn<PcboardFields>(session).records;
  if (!kept.usersRecordInFile || kept.usersRecord.empty()) return;
  const std::int64_t offset =
      (std::int64_t{kept.usersRecordNumber} - 1) * std::int64_t{kUsersRecordSize};
  WriteInPlace(kept.usersPath, offset, FormatUsersRecord(session, kept.usersRecord), place);
}

void WritePcboardSysRecord(PcboardKind kind, int place) {
  const PcboardRecords& kept = drop::HeldOwn<PcboardFields>(session).records;
  if (kept.pcboardSys.empty()) return;
  WriteInPlace(kept.pcboardSysPath, 0, FormatPcboardSys(session, kept.pcboardSys, kind), place);
}

void WriteUsersSysRecord(int place) {
  const PcboardRecords& kept = drop::HeldOwn<PcboardFields>(session).records;
  if (kept.usersSys.empty()) return;
  WriteInPlace(kept.usersSysPath, 0, FormatUsersSys(session, kept.usersSys, ClockHhMm()), place);
}

}  // namespace

void WriteBackTextFile(const DropFormat& format) {
  ReplaceFileContent(ResolveDropPath(session.startup.dropFilePath), format.format(session),
                     format.writerPlace());
}

void WriteBackPcboardSys(const DropFormat& format) {
  WriteUsersRecord(format.writerPlace());
  WritePcboardSysRecord(PcboardKind::PcboardSys, format.writerPlace());
}

void WriteBackUsersSys(const DropFormat& format) {
  WriteUsersRecord(format.writerPlace());
  WritePcboardSysRecord(PcboardKind::UsersSys, format.writerPlace());
  WriteUsersSysRecord(format.writerPlace());
}

WriteBackResult WriteBackDropFile() {
  const DropFormat* format = DropFormatOfKind(session.bbs.dropFileKind);
  if (format == nullptr) {
    return static_cast<std::int16_t>(session.bbs.dropFileKind) == kUnusedKind
               ? WriteBackResult::NothingToWrite
               : WriteBackResult::UnknownKind;
  }
  if (!format->writtenBack()) return WriteBackResult::NothingToWrite;
  format->writeBack(*format);
  return WriteBackResult::Written;
}

}  // namespace ct
