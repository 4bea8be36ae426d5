// PCBoard write-back: the records kept from start-up with the caller's figures put into
// their fields, every other byte as read, each written in place over the record it came from.
#include "bbs/pcboard_writers.h"

#include <span>
#include <string>

#include "bbs/door_session.h"
#include "bbs/drop_file_io.h"
#include "bbs/drop_lines.h"
#include "bbs/pcboard.h"
#include "bbs/pcboard_layout.h"

namespace ct {

namespace {

using S = DoorSession;

// Fault locations of the writers: 800 and the kind's number.
constexpr int kPlacePcboardSys = 801;
// Passed for every record of the USERS.SYS kind, the USERS record and PCBOARD.SYS included, so the
// location tells the kind being written and not the file.
constexpr int kPlaceUsersSys = 802;

// A put function gets no session argument: it reads the global session when the rule runs, so the
// records carry the values of that moment.
struct PutRule {
  pcb::Field field;
  void (*put)(std::string& record, pcb::Field field);
};

// The member is a template argument, so each use is a plain function pointer that fits a constexpr
// table.
template <std::string DoorSession::*Member>
void TextOf(std::string& record, pcb::Field field) {
  pcb::PutText(record, field, session.*Member);
}

// Held to 0 to 255: a security level of 300 goes into the USERS record as 255, while USERS.SYS has
// a word for it and keeps 300.
template <auto Member>
void ByteOf(std::string& record, pcb::Field field) {
  pcb::PutByte(record, field, session.*Member);
}

template <auto Member>
void WordOf(std::string& record, pcb::Field field) {
  pcb::PutInt16(record, field, session.*Member);
}

template <auto Member>
void LongOf(std::string& record, pcb::Field field) {
  pcb::PutInt32(record, field, session.*Member);
}

// Only exactly -1 counts as set. Both texts are two bytes, the width of the flag fields, as
// PutBytes does not pad.
template <auto Member>
void MinusOneFlagOf(std::string& record, pcb::Field field) {
  pcb::PutBytes(record, field, session.*Member == -1 ? "-1" : " 0");
}

// MM-DD-YY back into YYMMDD.
void LastCallOf(std::string& record, pcb::Field field) {
  // The parts start at 6, 0 and 3, so 03-15-94 becomes 940315. The length test gives an empty part
  // for a short date, where substr could throw; PutText then pads with blanks.
  const std::string& date = session.lastCallDate;
  const auto part = [&](std::size_t from) {
    return from < date.size() ? date.substr(from, 2) : std::string();
  };
  pcb::PutText(record, field, part(6) + part(0) + part(3));
}

void DownloadKOf(std::string& record, pcb::Field field) {
  pcb::PutInt16(record, field, session.downloadBytesAllowed / 1024);
}

void LanguageOf(std::string& record, pcb::Field field) {
  pcb::PutText(record, field, TrimBlanks(session.languageText));
}

// The mark is the binary byte 1, not the digit character.
void UpdatedMark(std::string& record, pcb::Field field) {
  pcb::PutByte(record, field, 1);
}

// The added blank belongs to the stored text: PutBytes neither pads nor keeps the length when it
// is given too few bytes.
void TimeOfCall(std::string& record, pcb::Field field) {
  pcb::PutBytes(record, field, ClockHhMm() + " ");
}

// The two are added in 32 bits and then held at the limit of the word, so 20000 and 15000 are
// stored as 32767 instead of wrapping to a negative number.
void ElapsedToday(std::string& record, pcb::Field field) {
  pcb::PutInt16(record, field, std::int32_t{session.timeAdjust} + session.elapsedTimeOn);
}

// Stored as PCBoard reads it back: an unsigned word.
void ExpirationDay(std::string& record, pcb::Field field) {
  // PutInt16 would not do here: 15 March 1994 is day 34407, which it would cut to 32767. A date
  // that was never set is stored as 0.
  pcb::PutWord(record, field, static_cast<std::uint16_t>(YymmddDayNumber(session.expirationDate)));
}

// Fields without a row stay as read, the elapsed time of the USERS record among them. The rows do
// not overlap, so their order does not matter.
constexpr PutRule kUsersPuts[] = {
    {pcb::users::kCity, TextOf<&S::city>},
    {pcb::users::kDataPhone, TextOf<&S::dataPhone>},
    {pcb::users::kHomePhone, TextOf<&S::homePhone>},
    {pcb::users::kLastCall, LastCallOf},
    {pcb::users::kExpertMode, TextOf<&S::expertModeText>},
    {pcb::users::kProtocol, TextOf<&S::defaultProtocol>},
    {pcb::users::kLastScan, TextOf<&S::lastScanDate>},
    {pcb::users::kSecurity, ByteOf<&S::securityLevel>},
    {pcb::users::kTimesOn, WordOf<&S::timesOn>},
    {pcb::users::kPageLength, ByteOf<&S::pageLength>},
    {pcb::users::kUploads, WordOf<&S::totalUploads>},
    {pcb::users::kDownloads, WordOf<&S::totalDownloads>},
    {pcb::users::kComment, TextOf<&S::commentText>},
    {pcb::users::kExpiration, TextOf<&S::expirationDate>},
};

constexpr PutRule kPcboardSysPuts[] = {
    {pcb::sys::kDisplay, MinusOneFlagOf<&S::displayOn>},
    {pcb::sys::kPrinter, MinusOneFlagOf<&S::printerOn>},
    {pcb::sys::kPageBell, MinusOneFlagOf<&S::pageBellOn>},
    {pcb::sys::kCallerAlarm, MinusOneFlagOf<&S::callerAlarmOn>},
    {pcb::sys::kSysopFlag, TextOf<&S::sysopFlagText>},
    {pcb::sys::kGraphics, TextOf<&S::graphicsText>},
    {pcb::sys::kNodeChat, TextOf<&S::nodeChatText>},
    {pcb::sys::kMinutesUsed, WordOf<&S::minutesUsed>},
    {pcb::sys::kDownloadK, DownloadKOf},
    {pcb::sys::kMinutesLeft, WordOf<&S::minutesLeft>},
};

// Only the PCBOARD.SYS kind carries the language back.
constexpr PutRule kPcboardSysOnlyPuts[] = {
    {pcb::sys::kLanguage, LanguageOf},
};

// The caller's name, city, password, phones and comment have no row, so changes to them in the
// session do not reach USERS.SYS, though several of them do reach the USERS record.
constexpr PutRule kUsersSysPuts[] = {
    {pcb::usys::kUpdated, UpdatedMark},
    {pcb::usys::kLastCallTime, TimeOfCall},
    {pcb::usys::kProtocol, TextOf<&S::defaultProtocol>},
    {pcb::usys::kSecurity, WordOf<&S::securityLevel>},
    {pcb::usys::kPageLength, ByteOf<&S::pageLength>},
    {pcb::usys::kUploads, WordOf<&S::totalUploads>},
    {pcb::usys::kDownloads, WordOf<&S::totalDownloads>},
    {pcb::usys::kNumberA, LongOf<&S::usersSysNumberA>},
    {pcb::usys::kElapsedToday, ElapsedToday},
    {pcb::usys::kExpirationDay, ExpirationDay},
    {pcb::usys::kNumber10, WordOf<&S::userInfoNumber10>},
    {pcb::usys::kNumberE, LongOf<&S::usersSysNumberE>},
    {pcb::usys::kNumberF, LongOf<&S::usersSysNumberF>},
    {pcb::usys::kByteA, ByteOf<&S::usersSysByteA>},
    {pcb::usys::kNumberD, LongOf<&S::usersSysNumberD>},
    {pcb::usys::kMessagesLeft, LongOf<&S::messagesLeft>},
};

// The alias lies at byte 259, beyond the fields of the short layout, so it has a table of its own
// that WriteUsersSysRecord applies only for the long one.
constexpr PutRule kUsersSysLongPuts[] = {
    {pcb::usys::kAlias, TextOf<&S::aliasName>},
};

void ApplyPuts(std::string& record, std::span<const PutRule> rules) {
  for (const PutRule& rule : rules) rule.put(record, rule.field);
}

// A record the USERS file did not have is not written: writing it would lengthen the
// BBS's user file with records that belong to nobody.
void WriteUsersRecord(int place) {
  const PcboardRecords& kept = pcboardRecords;
  if (!kept.usersRecordInFile || kept.usersRecord.empty()) return;
  // The puts go into a copy, so the kept record stays as it was read and a repeated write starts
  // from the same bytes.
  std::string record = kept.usersRecord;
  ApplyPuts(record, kUsersPuts);
  // Record numbers start at 1: with records of 400 bytes, number 3 lies at offset 800. The product
  // is formed in 64 bits.
  const std::int64_t offset =
      (std::int64_t{kept.usersRecordNumber} - 1) * std::int64_t{kUsersRecordSize};
  WriteInPlace(kept.usersPath, offset, record, place);
}

// An empty kept record means there is nothing to put fields into, so the file is not touched. The
// language goes back only when the caller asks for it.
void WritePcboardSysRecord(bool withLanguage, int place) {
  const PcboardRecords& kept = pcboardRecords;
  if (kept.pcboardSys.empty()) return;
  std::string record = kept.pcboardSys;
  ApplyPuts(record, kPcboardSysPuts);
  if (withLanguage) ApplyPuts(record, kPcboardSysOnlyPuts);
  WriteInPlace(kept.pcboardSysPath, 0, record, place);
}

void WriteUsersSysRecord(int place) {
  const PcboardRecords& kept = pcboardRecords;
  if (kept.usersSys.empty()) return;
  std::string record = kept.usersSys;
  ApplyPuts(record, kUsersSysPuts);
  // The layout noted in the kept records decides about the alias, not the version word in the
  // bytes.
  if (kept.usersSysLayout == kUsersSysLongSize) ApplyPuts(record, kUsersSysLongPuts);
  WriteInPlace(kept.usersSysPath, 0, record, place);
}

}  // namespace

std::int32_t PcboardDayNumber(int year, int month, int day) {
  static constexpr std::int32_t kDaysBeforeMonth[] = {0,   31,  59,  90,  120, 151,
                                                      181, 212, 243, 273, 304, 334};
  // Years are counted at 365.25 days, scaled by 100 to stay in integers; the constant is 1900
  // times 36525. For 1994 this gives 3433350 / 100 = 34333, and 15 March adds 15 and 59 for 34407.
  const std::int32_t yearDays = (std::int32_t{year} * 36525 - 69397500) / 100;
  // The range test guards the table index; a month outside 1 to 12 adds no days.
  const std::int32_t monthDays = month >= 1 && month <= 12 ? kDaysBeforeMonth[month - 1] : 0;
  return yearDays + day + monthDays;
}

std::int32_t YymmddDayNumber(std::string_view yymmdd) {
  // Reads two characters as a number. A text that ends too early gives 0, which the month and day
  // test below turns into no date, and substr is never called past the end.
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
  // So 940315 is taken as 1994 and gives 34407, while a year of 79 would be 2079.
  return PcboardDayNumber(year, month, day);
}

void WritePcboardSys() {
  WriteUsersRecord(kPlacePcboardSys);
  WritePcboardSysRecord(true, kPlacePcboardSys);
}

// PCBOARD.SYS is written without the language here, so those four bytes stay as they were read.
void WriteUsersSys() {
  WriteUsersRecord(kPlaceUsersSys);
  WritePcboardSysRecord(false, kPlaceUsersSys);
  WriteUsersSysRecord(kPlaceUsersSys);
}

}  // namespace ct
