// SPDX-License-Identifier: MIT
// USERS.SYS as a field table.
#include "bbs/users_sys.h"

#include "bbs/drop_lines.h"
#include "bbs/pcboard.h"

namespace ct {

namespace {

using namespace pcb;
using S = BbsSaid;
using O = PcboardFields;
using K = Kinds;

void ExpertByte(BbsSaid& s, O&, std::string_view bytes) {
  s.expertModeText = Byte(bytes, {0, 1}) == 1 ? "Y" : "N";
}

void UpdatedMark(const S&, const O&, std::string& record, Field field) {
  PutByte(record, field, 1);
}

void ElapsedToday(const S& s, const O&, std::string& record, Field field) {
  PutInt16(record, field, std::int32_t{s.timeAdjust} + s.elapsedTimeOn);
}

// Stored as PCBoard reads it back: an unsigned word.
void ExpirationDay(const S& s, const O&, std::string& record, Field field) {
  PutWord(record, field, static_cast<std::uint16_t>(YymmddDayNumber(s.expirationDate)));
}

// Phones too get the NUL rule: a NUL inside a phone number is padding, never part of it.
constexpr FieldRule kUsersSys[] = {
    {usys::kVersion, in::Word<&O::usersSysVersion>, K::Both, nullptr, K::None},
    {usys::kUpdated, nullptr, K::None, UpdatedMark, K::Both},
    {usys::kUserName, in::Trimmed<&S::userName>, K::Both, nullptr, K::None},
    {usys::kCity, in::Trimmed<&S::city>, K::Both, nullptr, K::None},
    {usys::kPassword, in::Trimmed<&S::password>, K::Both, nullptr, K::None},
    {usys::kDataPhone, in::Trimmed<&S::dataPhone>, K::Both, nullptr, K::None},
    {usys::kHomePhone, in::Trimmed<&S::homePhone>, K::Both, nullptr, K::None},
    {usys::kExpertMode, ExpertByte, K::Both, nullptr, K::None},
    {usys::kProtocol, in::Stored<&S::defaultProtocol>, K::Both, out::Text<&S::defaultProtocol>,
     K::Both},
    {usys::kSecurity, in::Word<&S::securityLevel>, K::Both, out::WordOf<&S::securityLevel>,
     K::Both},
    {usys::kTimesOn, in::Word<&S::timesOn>, K::Both, nullptr, K::None},
    {usys::kPageLength, in::ByteValue<&S::pageLength>, K::Both, out::ByteOf<&S::pageLength>,
     K::Both},
    {usys::kUploads, in::Word<&S::totalUploads>, K::Both, out::WordOf<&S::totalUploads>, K::Both},
    {usys::kDownloads, in::Word<&S::totalDownloads>, K::Both, out::WordOf<&S::totalDownloads>,
     K::Both},
    {usys::kNumberA, in::Long<&O::usersSysNumberA>, K::Both, out::LongOf<&O::usersSysNumberA>,
     K::Both},
    {usys::kComment, in::Trimmed<&S::commentText>, K::Both, nullptr, K::None},
    {usys::kElapsedToday, in::Word<&S::elapsedTimeOn>, K::Both, ElapsedToday, K::Both},
    // The expiration date comes from the USERS record; USERS.SYS holds its day number.
    {usys::kExpirationDay, nullptr, K::None, ExpirationDay, K::Both},
    {usys::kNumber10, in::Word<&O::userInfoNumber10>, K::Both, out::WordOf<&O::userInfoNumber10>,
     K::Both},
    {usys::kNumberE, in::Long<&O::usersSysNumberE>, K::Both, out::LongOf<&O::usersSysNumberE>,
     K::Both},
    {usys::kNumberF, in::Long<&O::usersSysNumberF>, K::Both, out::LongOf<&O::usersSysNumberF>,
     K::Both},
    {usys::kByteA, in::ByteValue<&O::usersSysByteA>, K::Both, out::ByteOf<&O::usersSysByteA>,
     K::Both},
    {usys::kNumberD, in::Long<&O::usersSysNumberD>, K::Both, out::LongOf<&O::usersSysNumberD>,
     K::Both},
    {usys::kMessagesLeft, in::Long<&S::messagesLeft>, K::Both, out::LongOf<&S::messagesLeft>,
     K::Both},
};

bool LongLayout(std::string_view record) {
  return Int16(record, usys::kVersion) >= usys::kLongLayoutVersion;
}

}  // namespace

std::size_t UsersSysLayout(std::string_view record) {
  return LongLayout(record) ? kUsersSysLongSize : kUsersSysShortSize;
}

ParsedDrop ParseUsersSys(std::string_view record, BbsSaid start, PcboardFields own) {
  return drop::Parse(std::move(start), std::move(own), [&](BbsSaid& s, O& o) {
    ApplyFields(s, o, record, kUsersSys, PcboardKind::UsersSys);
    // The alias of the long layout: a flag of "0" says the caller has none.
    if (LongLayout(record)) {
      s.aliasName = Bytes(record, usys::kAliasFlag) == "0"
                        ? std::string()
                        : NulTrimmed(Bytes(record, usys::kAlias));
    }
  });
}

std::string FormatUsersSys(const DoorSession& fields, std::string original,
                           std::string_view clockHhMm) {
  std::string record = PutFields(fields, std::move(original), kUsersSys, PcboardKind::UsersSys);
  // Not a field of the session: the time of this call.
  PutBytes(record, usys::kLastCallTime, std::string(clockHhMm) + " ");
  if (LongLayout(record)) PutText(record, usys::kAlias, fields.bbs.aliasName);
  return record;
}

std::int32_t PcboardDayNumber(int year, int month, int day) {
  static constexpr std::int32_t kDaysBeforeMonth[] = {0,   31,  59,  90,  120, 151,
                                                      181, 212, 243, 273, 304, 334};
  const std::int32_t yearDays = (std::int32_t{year} * 36525 - 69397500) / 100;
  const std::int32_t monthDays = month >= 1 && month <= 12 ? kDaysBeforeMonth[month - 1] : 0;
  return yearDays + day + monthDays;
}

std::int32_t YymmddDayNumber(std::string_view yymmdd) {
  const auto number = [yymmdd](std::size_t from) {
    return from < yymmdd.size() ? static_cast<int>(NumericValue(yymmdd.substr(from, 2))) : 0;
  };
  const int yy = number(0);
  const int month = number(2);
  const int day = number(4);
  // PCBoard writes 000000 (or blanks) for a date that was never set.
  if (month < 1 || month > 12 || day < 1 || day > 31 || yy < 0) return 0;
  // Two-digit years from 80 on are the 1900s, below 80 the 2000s, as PCBoard counts them.
  const int year = yy >= 80 ? 1900 + yy : 2000 + yy;
  return PcboardDayNumber(year, month, day);
}

}  // namespace ct
