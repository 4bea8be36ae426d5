// PCBOARD.SYS as a field table.
#include "bbs/pcboard_sys.h"

#include "bbs/drop_lines.h"

namespace ct {

namespace {

using namespace pcb;
using S = DoorSession;
using K = Kinds;

constexpr int kPlace = place::kPcboardSys;

// A set flag becomes 1 here, not the -1 that in::MinusOneFlag stores. The field has no writer, so
// the different value never reaches the record.
void ErrorCorrected(S& s, std::string_view bytes) {
  s.errorCorrecting = bytes == "-1" ? 1 : 0;
}

// Only a capital Y turns graphics on. Text and flag are set together, and the text is what the
// table writes back, so a byte other than Y returns as N unless the session changes it.
void Graphics(S& s, std::string_view bytes) {
  const bool on = bytes == "Y";
  s.graphicsText = on ? "Y" : "N";
  s.graphicsOn = on ? -1 : 0;
}

void ConnectSpeed(S& s, std::string_view bytes) {
  s.connectSpeedText = UpperAscii(NulTrimmed(bytes));
}

// User record 1 is taken as the sysop's. The flag is set both ways, so a value that start brought
// does not survive.
void RecordNumber(S& s, std::string_view bytes) {
  s.userRecordNumber = Int16(bytes, {0, 2});
  s.isSysop = s.userRecordNumber == 1 ? 1 : 0;
}

// The record holds kilobytes and the session bytes. Widening to 32 bits comes before the
// multiplication, so even 32767 K fits (33553408 bytes).
void DownloadAllowance(S& s, std::string_view bytes) {
  s.downloadBytesAllowed = std::int32_t{Int16(bytes, {0, 2})} * 1024;
}

// Division drops a part of a kilobyte: 102500 bytes go back as 100.
void DownloadAllowanceOut(const S& s, std::string& record, Field field) {
  PutInt16(record, field, s.downloadBytesAllowed / 1024);
}

// The port is a digit character, not a binary byte as the node number is; but PCBoard's own
// layout and Icy Board store it as the byte 1 to 8 itself.
constexpr unsigned char kLastBinaryPort = 8;
// The two encodings cannot be confused, since digit characters start at 48: the byte 3 is port 3
// directly, while the character 3 (byte 51) fails the range test and goes through NumericValue.
void PortDigit(S& s, std::string_view bytes) {
  const auto first = bytes.empty() ? 0U : static_cast<unsigned char>(bytes[0]);
  if (bytes.size() == 1 && first >= 1 && first <= kLastBinaryPort) {
    s.commPort = static_cast<std::int16_t>(first);
    return;
  }
  s.commPort = ToInt16(NumericValue(bytes), kPlace);
}

// The language is read untrimmed, so it is trimmed here before PutText cuts it to four bytes. If
// it was not changed, PutText finds the same value and leaves the stored padding alone.
void LanguageOut(const S& s, std::string& record, Field field) {
  PutText(record, field, TrimBlanks(s.languageText));
}

// Each row gives the field, its reader and the kinds it is read for, then its writer and the kinds
// it is written for. A null writer leaves the bytes as they were. Reading and writing can differ:
// minutes used are read only for the PCBOARD.SYS kind but written for both, so for USERS.SYS the
// value must come from elsewhere in the session.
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
    {sys::kGraphics, Graphics, K::Both, out::Text<&S::graphicsText>, K::Both},
    {sys::kNodeChat, in::Stored<&S::nodeChatText>, K::Both, out::Text<&S::nodeChatText>, K::Both},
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
    {sys::kConference, in::Stored<&S::conferenceText>, K::Both, nullptr, K::None},
    // Only the PCBOARD.SYS kind carries the language, both ways.
    {sys::kLanguage, in::Stored<&S::languageText>, K::PcboardSysOnly, LanguageOut,
     K::PcboardSysOnly},
    {sys::kUserName, in::Trimmed<&S::userName>, K::PcboardSysOnly, nullptr, K::None},
    // Read as the time at start, written as the time left at the end.
    {sys::kMinutesLeft, in::Word<&S::minutesLeftAtStart>, K::Both, out::WordOf<&S::minutesLeft>,
     K::Both},
    {sys::kNodeNumber, in::ByteValue<&S::nodeNumber>, K::Both, nullptr, K::None},
    {sys::kCommPort, PortDigit, K::Both, nullptr, K::None},
};

}  // namespace

// Fields the table skips for this kind keep what start brought. A short record raises no fault
// here: its missing flags read as 0 and its missing texts as empty.
ParsedDrop ParsePcboardSys(std::string_view record, PcboardKind kind, DoorSession start) {
  return drop::Parse(std::move(start), [&](S& s) { ApplyFields(s, record, kPcboardSys, kind); });
}

// The result has the length of original, since the writers never extend a record; an empty
// original comes back empty.
std::string FormatPcboardSys(const DoorSession& fields, std::string original, PcboardKind kind) {
  return PutFields(fields, std::move(original), kPcboardSys, kind);
}

}  // namespace ct
