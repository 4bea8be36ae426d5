// SPDX-License-Identifier: MIT
// PCBOARD.SYS as a field table.
#include "bbs/pcboard_sys.h"

#include "bbs/drop_lines.h"

namespace ct {

namespace {

using namespace pcb;
using S = BbsSaid;
using O = PcboardFields;
using K = Kinds;

// Turns the fixed-position PCBOARD.SYS record into session fields and puts changed fields back
// into the same record. One table, kPcboardSys, drives both ways: each row names a field, its
// reader and the kinds it is read for, then its writer and the kinds it is written for. Parsing
// goes through ApplyFields, and write-back starts from the record as it was read, so rows without
// a writer are for reading only.
constexpr int kPlace = place::kPcboardSys;

// Needs exactly the two bytes "-1"; " 0" or other bytes give 0. The session holds the set state as
// 1, not as the file's -1.
void ErrorCorrected(BbsSaid& s, O&, std::string_view bytes) {
  s.errorCorrecting = bytes == "-1" ? 1 : 0;
}

// Any byte but a capital Y counts as N, and that N is also what the table writes back from
// graphicsText.
void Graphics(BbsSaid& s, O& o, std::string_view bytes) {
  const bool on = bytes == "Y";
  o.graphicsText = on ? "Y" : "N";
  s.graphicsOn = on ? -1 : 0;
}

void ConnectSpeed(BbsSaid& s, O&, std::string_view bytes) {
  s.connectSpeedText = UpperAscii(NulTrimmed(bytes));
}

void RecordNumber(BbsSaid& s, O&, std::string_view bytes) {
  s.userRecordNumber = Int16(bytes, {0, 2});
  // Assigned both ways, so a sysop flag already in start does not survive another record number.
  s.isSysop = s.userRecordNumber == 1 ? 1 : 0;
}

// The field counts units of 1024 bytes and the session holds bytes: 100 becomes 102400, and the
// largest word, 32767, gives 33553408, which needs the 32-bit field.
void DownloadAllowance(BbsSaid& s, O&, std::string_view bytes) {
  s.downloadBytesAllowed = std::int32_t{Int16(bytes, {0, 2})} * 1024;
}

void DownloadAllowanceOut(const S& s, const O&, std::string& record, Field field) {
  // The division drops a part unit: 5000 bytes go out as 4.
  PutInt16(record, field, s.downloadBytesAllowed / 1024);
}

// The port is a digit character, not a binary byte as the node number is; but PCBoard's own
// layout and Icy Board store it as the byte 1 to 8 itself.
constexpr unsigned char kLastBinaryPort = 8;
void PortDigit(BbsSaid& s, O&, std::string_view bytes) {
  const auto first = bytes.empty() ? 0U : static_cast<unsigned char>(bytes[0]);
  // The two forms cannot be confused: the character '3' is byte 51, above kLastBinaryPort, and
  // goes on to NumericValue, while byte 3 is taken as port 3 here.
  if (bytes.size() == 1 && first >= 1 && first <= kLastBinaryPort) {
    s.commPort = static_cast<std::int16_t>(first);
    return;
  }
  s.commPort = ToInt16(NumericValue(bytes), kPlace);
}

void LanguageOut(const S&, const O& o, std::string& record, Field field) {
  PutText(record, field, TrimBlanks(o.languageText));
}

// The kinds for reading and writing are set apart: minutesUsed is read for the PCBOARD.SYS kind
// only but written for both. A row needs nullptr together with K::None when its field is not
// written.
constexpr FieldRule kPcboardSys[] = {
    {sys::kDisplay, in::MinusOneFlag<&S::displayOn>, K::Both, out::MinusOneFlag<&S::displayOn>,
     K::Both},
    {sys::kPrinter, in::MinusOneFlag<&S::printerOn>, K::Both, out::MinusOneFlag<&S::printerOn>,
     K::Both},
    {sys::kPageBell, in::MinusOneFlag<&S::pageBellOn>, K::Both, out::MinusOneFlag<&S::pageBellOn>,
     K::Both},
    {sys::kCallerAlarm, in::MinusOneFlag<&S::callerAlarmOn>, K::Both,
     out::MinusOneFlag<&S::callerAlarmOn>, K::Both},
    {sys::kSysopFlag, in::Trimmed<&S::sysopFlagText>, K::Both, out::Text<&S::sysopFlagText>,
     K::Both},
    {sys::kErrorCorrected, ErrorCorrected, K::Both, nullptr, K::None},
    {sys::kGraphics, Graphics, K::Both, out::Text<&O::graphicsText>, K::Both},
    {sys::kNodeChat, in::Stored<&O::nodeChatText>, K::Both, out::Text<&O::nodeChatText>, K::Both},
    {sys::kPortSpeed, in::Trimmed<&S::portSpeedText>, K::Both, nullptr, K::None},
    {sys::kConnectSpeed, ConnectSpeed, K::Both, nullptr, K::None},
    {sys::kRecordNumber, RecordNumber, K::Both, nullptr, K::None},
    {sys::kFirstName, in::Trimmed<&S::firstName>, K::Both, nullptr, K::None},
    {sys::kPassword, in::Trimmed<&S::password>, K::PcboardSysOnly, nullptr, K::None},
    {sys::kLogonMinute, in::Word<&S::logonMinute>, K::Both, nullptr, K::None},
    {sys::kMinutesUsed, in::Word<&S::minutesUsed>, K::PcboardSysOnly, out::WordOf<&S::minutesUsed>,
     K::Both},
    {sys::kLogonTime, in::Stored<&S::logonTimeText>, K::Both, nullptr, K::None},
    {sys::kMinutesAllowed, in::Word<&S::timeAllowed>, K::Both, nullptr, K::None},
    {sys::kDownloadK, DownloadAllowance, K::Both, DownloadAllowanceOut, K::Both},
    {sys::kConference, in::Stored<&O::conferenceText>, K::Both, nullptr, K::None},
    // Only the PCBOARD.SYS kind carries the language, both ways.
    {sys::kLanguage, in::Stored<&O::languageText>, K::PcboardSysOnly, LanguageOut,
     K::PcboardSysOnly},
    {sys::kUserName, in::Trimmed<&S::userName>, K::PcboardSysOnly, nullptr, K::None},
    // Read as the time at start, written as the time left at the end.
    {sys::kMinutesLeft, in::Word<&S::minutesLeftAtStart>, K::Both, out::WordOf<&S::minutesLeft>,
     K::Both},
    {sys::kNodeNumber, in::ByteValue<&S::nodeNumber>, K::Both, nullptr, K::None},
    {sys::kCommPort, PortDigit, K::Both, nullptr, K::None},
};

}  // namespace

ParsedDrop ParsePcboardSys(std::string_view record, PcboardKind kind, BbsSaid start,
                           PcboardFields own) {
  return drop::Parse(std::move(start), std::move(own),
                     [&](BbsSaid& s, O& o) { ApplyFields(s, o, record, kPcboardSys, kind); });
}

// Takes the record by value, so the caller can move it in and have that buffer patched.
std::string FormatPcboardSys(const DoorSession& fields, std::string original, PcboardKind kind) {
  return PutFields(fields, std::move(original), kPcboardSys, kind);
}

}  // namespace ct
