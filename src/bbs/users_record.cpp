// SPDX-License-Identifier: MIT
// The USERS record as a field table.
#include "bbs/users_record.h"

#include "bbs/pcboard.h"

namespace ct {

namespace {

using namespace pcb;
using S = BbsSaid;
using O = PcboardFields;
using K = Kinds;

// YYMMDD becomes MM-DD-YY.
void LastCallDate(BbsSaid& s, O&, std::string_view bytes) {
  const std::string text = NulTrimmed(bytes);
  const auto part = [&text](std::size_t from) {
    return from < text.size() ? text.substr(from, 2) : std::string();
  };
  s.lastCallDate = part(2) + "-" + part(4) + "-" + part(0);
}

// MM-DD-YY back into YYMMDD.
void LastCallDateOut(const S& s, const O&, std::string& record, Field field) {
  const std::string& date = s.lastCallDate;
  const auto part = [&](std::size_t from) {
    return from < date.size() ? date.substr(from, 2) : std::string();
  };
  PutText(record, field, part(6) + part(0) + part(3));
}

// A row holds the field, its reader and the kinds that read it, then its writer and the kinds that
// write it. PcboardSysOnly fields are left alone on a USERS.SYS run, where ParseUsersSys fills the
// same session members from its own record. The last call, last scan and expiration dates are read
// for both kinds because the USERS.SYS table has no reader for them.
constexpr FieldRule kUsers[] = {
    {users::kCity, in::Trimmed<&S::city>, K::PcboardSysOnly, out::Text<&S::city>, K::Both},
    {users::kDataPhone, in::Trimmed<&S::dataPhone>, K::PcboardSysOnly, out::Text<&S::dataPhone>,
     K::Both},
    {users::kHomePhone, in::Trimmed<&S::homePhone>, K::PcboardSysOnly, out::Text<&S::homePhone>,
     K::Both},
    {users::kLastCall, LastCallDate, K::Both, LastCallDateOut, K::Both},
    {users::kExpertMode, in::Stored<&S::expertModeText>, K::PcboardSysOnly,
     out::Text<&S::expertModeText>, K::Both},
    {users::kProtocol, in::Stored<&S::defaultProtocol>, K::PcboardSysOnly,
     out::Text<&S::defaultProtocol>, K::Both},
    {users::kLastScan, in::Stored<&S::lastScanDate>, K::Both, out::Text<&S::lastScanDate>, K::Both},
    {users::kSecurity, in::ByteValue<&S::securityLevel>, K::PcboardSysOnly,
     out::ByteOf<&S::securityLevel>, K::Both},
    {users::kTimesOn, in::Word<&S::timesOn>, K::PcboardSysOnly, out::WordOf<&S::timesOn>, K::Both},
    {users::kPageLength, in::ByteValue<&S::pageLength>, K::PcboardSysOnly,
     out::ByteOf<&S::pageLength>, K::Both},
    {users::kUploads, in::Word<&S::totalUploads>, K::PcboardSysOnly, out::WordOf<&S::totalUploads>,
     K::Both},
    {users::kDownloads, in::Word<&S::totalDownloads>, K::PcboardSysOnly,
     out::WordOf<&S::totalDownloads>, K::Both},
    {users::kComment, in::Stored<&S::commentText>, K::PcboardSysOnly, out::Text<&S::commentText>,
     K::Both},
    // USERS.SYS carries the time used today back instead.
    {users::kElapsedToday, in::Word<&S::elapsedTimeOn>, K::PcboardSysOnly, nullptr, K::None},
    {users::kExpiration, in::Stored<&S::expirationDate>, K::Both, out::Text<&S::expirationDate>,
     K::Both},
};

}  // namespace

std::string EmptyUsersRecord() {
  std::string record(kUsersRecordSize, ' ');
  // Blanks must not stay in the binary fields: two of them read as a 16-bit word would be 8224,
  // not 0.
  for (const Field field : users::kBinaryFields) {
    PutBytes(record, field, std::string(field.size, '\0'));
  }
  return record;
}

ParsedDrop ParseUsersRecord(std::string_view record, PcboardKind kind, BbsSaid start,
                            PcboardFields own) {
  return drop::Parse(std::move(start), std::move(own),
                     [&](BbsSaid& s, O& o) { ApplyFields(s, o, record, kUsers, kind); });
}

std::string FormatUsersRecord(const DoorSession& fields, std::string original) {
  // The fixed kind also serves USERS.SYS runs, because every row with a writer is marked Both.
  return PutFields(fields, std::move(original), kUsers, PcboardKind::PcboardSys);
}

}  // namespace ct
