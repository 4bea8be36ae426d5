// PCBoard drop files: field tables of PCBOARD.SYS, the USERS record and USERS.SYS, and
// PCBOARD.DAT, read into the session; the raw records are kept for the write-back.
#include "bbs/pcboard.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/fault.h"
#include "bbs/command_line.h"
#include "bbs/door_session.h"
#include "bbs/drop_file_io.h"
#include "bbs/drop_lines.h"
#include "bbs/error_trap.h"
#include "bbs/pcboard_layout.h"
#include "platform/local_console.h"
#include "platform/local_wait.h"
#include "platform/platform.h"

namespace ct {

PcboardRecords pcboardRecords;

void ResetPcboardRecords() {
  pcboardRecords = PcboardRecords{};
}

namespace {

using S = DoorSession;

constexpr int kPlace = place::kPcboardSys;
constexpr int kPcboardDatLines = 119;
constexpr int kUsersPathLine = 29;
constexpr int kSysopFlagLine = 78;
constexpr int kErrorExitStatus = 1;
constexpr int kPcboardSysErrorWaitSeconds = 4;
// A caller run needs more of USERS.SYS than this, and a longer file is only its extensions.
constexpr std::size_t kUsersSysReadLimit = kUsersSysLongSize;

// Which reader takes a field: PCBOARD.SYS takes them all; USERS.SYS takes only those of
// PCBOARD.SYS and the USERS record it does not carry itself.
enum class Takers { Both, PcboardSysOnly };

struct FieldRule {
  pcb::Field field;
  void (*apply)(std::string_view bytes);
  Takers takers = Takers::Both;
};

template <auto Member>
using FieldType = std::remove_reference_t<decltype(session.*Member)>;

// The common conversions, as table entries; bytes are the field's own bytes.
template <auto Member>
void MinusOneFlag(std::string_view bytes) {
  session.*Member = bytes == "-1" ? -1 : 0;
}

template <std::string DoorSession::*Member>
void Trimmed(std::string_view bytes) {
  session.*Member = pcb::NulTrimmed(bytes);
}

template <std::string DoorSession::*Member>
void Stored(std::string_view bytes) {
  session.*Member = std::string(bytes);
}

template <auto Member>
void Word(std::string_view bytes) {
  session.*Member = static_cast<FieldType<Member>>(pcb::Int16(bytes, {0, 2}));
}

template <auto Member>
void Long(std::string_view bytes) {
  session.*Member = static_cast<FieldType<Member>>(pcb::Int32(bytes, {0, 4}));
}

template <auto Member>
void ByteValue(std::string_view bytes) {
  session.*Member = static_cast<FieldType<Member>>(pcb::Byte(bytes, {0, 1}));
}

void ErrorCorrected(std::string_view bytes) {
  session.errorCorrecting = bytes == "-1" ? 1 : 0;
}

void Graphics(std::string_view bytes) {
  const bool on = bytes == "Y";
  session.graphicsText = on ? "Y" : "N";
  session.graphicsOn = on ? -1 : 0;
}

void ConnectSpeed(std::string_view bytes) {
  session.connectSpeedText = UpperAscii(pcb::NulTrimmed(bytes));
}

void RecordNumber(std::string_view bytes) {
  session.userRecordNumber = pcb::Int16(bytes, {0, 2});
  session.isSysop = session.userRecordNumber == 1 ? 1 : 0;
}

void DownloadAllowance(std::string_view bytes) {
  session.downloadBytesAllowed = std::int32_t{pcb::Int16(bytes, {0, 2})} * 1024;
}

// The port is a digit character, not a binary byte as the node number is; but PCBoard's own
// layout and Icy Board store it as the byte 1 to 8 itself.
constexpr unsigned char kLastBinaryPort = 8;
void PortDigit(std::string_view bytes) {
  const auto first = bytes.empty() ? 0U : static_cast<unsigned char>(bytes[0]);
  if (bytes.size() == 1 && first >= 1 && first <= kLastBinaryPort) {
    session.commPort = static_cast<std::int16_t>(first);
    return;
  }
  session.commPort = ToInt16(NumericValue(bytes), kPlace);
}

// YYMMDD becomes MM-DD-YY.
void LastCallDate(std::string_view bytes) {
  const std::string text = pcb::NulTrimmed(bytes);
  const auto part = [&text](std::size_t from) {
    return from < text.size() ? text.substr(from, 2) : std::string();
  };
  session.lastCallDate = part(2) + "-" + part(4) + "-" + part(0);
}

void ExpertByte(std::string_view bytes) {
  session.expertModeText = pcb::Byte(bytes, {0, 1}) == 1 ? "Y" : "N";
}

constexpr FieldRule kPcboardSysRules[] = {
    {pcb::sys::kDisplay, MinusOneFlag<&S::displayOn>},
    {pcb::sys::kPrinter, MinusOneFlag<&S::printerOn>},
    {pcb::sys::kPageBell, MinusOneFlag<&S::pageBellOn>},
    {pcb::sys::kCallerAlarm, MinusOneFlag<&S::callerAlarmOn>},
    {pcb::sys::kSysopFlag, Trimmed<&S::sysopFlagText>},
    {pcb::sys::kErrorCorrected, ErrorCorrected},
    {pcb::sys::kGraphics, Graphics},
    {pcb::sys::kNodeChat, Stored<&S::nodeChatText>},
    {pcb::sys::kPortSpeed, Trimmed<&S::portSpeedText>},
    {pcb::sys::kConnectSpeed, ConnectSpeed},
    {pcb::sys::kRecordNumber, RecordNumber},
    {pcb::sys::kFirstName, Trimmed<&S::firstName>},
    {pcb::sys::kPassword, Trimmed<&S::password>, Takers::PcboardSysOnly},
    {pcb::sys::kLogonMinute, Word<&S::logonMinute>},
    {pcb::sys::kMinutesUsed, Word<&S::minutesUsed>, Takers::PcboardSysOnly},
    {pcb::sys::kLogonTime, Stored<&S::logonTimeText>},
    {pcb::sys::kMinutesAllowed, Word<&S::timeAllowed>},
    {pcb::sys::kDownloadK, DownloadAllowance},
    {pcb::sys::kConference, Stored<&S::conferenceText>},
    {pcb::sys::kLanguage, Stored<&S::languageText>, Takers::PcboardSysOnly},
    {pcb::sys::kUserName, Trimmed<&S::userName>, Takers::PcboardSysOnly},
    {pcb::sys::kMinutesLeft, Word<&S::minutesLeftAtStart>},
    {pcb::sys::kNodeNumber, ByteValue<&S::nodeNumber>},
    {pcb::sys::kCommPort, PortDigit},
};

constexpr FieldRule kUsersRules[] = {
    {pcb::users::kCity, Trimmed<&S::city>, Takers::PcboardSysOnly},
    {pcb::users::kDataPhone, Trimmed<&S::dataPhone>, Takers::PcboardSysOnly},
    {pcb::users::kHomePhone, Trimmed<&S::homePhone>, Takers::PcboardSysOnly},
    {pcb::users::kLastCall, LastCallDate},
    {pcb::users::kExpertMode, Stored<&S::expertModeText>, Takers::PcboardSysOnly},
    {pcb::users::kProtocol, Stored<&S::defaultProtocol>, Takers::PcboardSysOnly},
    {pcb::users::kLastScan, Stored<&S::lastScanDate>},
    {pcb::users::kSecurity, ByteValue<&S::securityLevel>, Takers::PcboardSysOnly},
    {pcb::users::kTimesOn, Word<&S::timesOn>, Takers::PcboardSysOnly},
    {pcb::users::kPageLength, ByteValue<&S::pageLength>, Takers::PcboardSysOnly},
    {pcb::users::kUploads, Word<&S::totalUploads>, Takers::PcboardSysOnly},
    {pcb::users::kDownloads, Word<&S::totalDownloads>, Takers::PcboardSysOnly},
    {pcb::users::kComment, Stored<&S::commentText>, Takers::PcboardSysOnly},
    {pcb::users::kElapsedToday, Word<&S::elapsedTimeOn>, Takers::PcboardSysOnly},
    {pcb::users::kExpiration, Stored<&S::expirationDate>},
};

// Phones too get the NUL rule: a NUL inside a phone number is padding, never part of it.
constexpr FieldRule kUsersSysRules[] = {
    {pcb::usys::kVersion, Word<&S::usersSysVersion>},
    {pcb::usys::kUserName, Trimmed<&S::userName>},
    {pcb::usys::kCity, Trimmed<&S::city>},
    {pcb::usys::kPassword, Trimmed<&S::password>},
    {pcb::usys::kDataPhone, Trimmed<&S::dataPhone>},
    {pcb::usys::kHomePhone, Trimmed<&S::homePhone>},
    {pcb::usys::kExpertMode, ExpertByte},
    {pcb::usys::kProtocol, Stored<&S::defaultProtocol>},
    {pcb::usys::kSecurity, Word<&S::securityLevel>},
    {pcb::usys::kTimesOn, Word<&S::timesOn>},
    {pcb::usys::kPageLength, ByteValue<&S::pageLength>},
    {pcb::usys::kUploads, Word<&S::totalUploads>},
    {pcb::usys::kDownloads, Word<&S::totalDownloads>},
    {pcb::usys::kNumberA, Long<&S::usersSysNumberA>},
    {pcb::usys::kComment, Trimmed<&S::commentText>},
    {pcb::usys::kElapsedToday, Word<&S::elapsedTimeOn>},
    {pcb::usys::kNumber10, Word<&S::userInfoNumber10>},
    {pcb::usys::kNumberE, Long<&S::usersSysNumberE>},
    {pcb::usys::kNumberF, Long<&S::usersSysNumberF>},
    {pcb::usys::kByteA, ByteValue<&S::usersSysByteA>},
    {pcb::usys::kNumberD, Long<&S::usersSysNumberD>},
    {pcb::usys::kMessagesLeft, Long<&S::messagesLeft>},
};

void ApplyRules(std::string_view record, std::span<const FieldRule> rules, bool allTakers) {
  for (const FieldRule& rule : rules) {
    if (allTakers || rule.takers == Takers::Both) rule.apply(pcb::Bytes(record, rule.field));
  }
}

// The path with its last `count` characters replaced (the sibling files of a drop file).
std::string ReplaceTail(const std::string& path, std::size_t count, std::string_view tail) {
  const std::string trimmed = TrimBlanks(path);
  return trimmed.substr(0, trimmed.size() - std::min(count, trimmed.size())) + std::string(tail);
}

constexpr std::size_t kUsersSysName = 9;  // "USERS.SYS"

// A start-up that cannot go on: the text on the sysop's screen, the file and the reason on
// standard error, code in the error log.
[[noreturn]] void EndWithLocalMessage(std::string_view text, int waitSeconds, int code,
                                      const std::string& file, const std::string& reason) {
  ShowStartupFault();
  LocalConsole& local = Plat().console();
  local.Bell();
  local.NewLine();
  local.Print(text);
  local.NewLine();
  DoorReportFault(file + ": " + std::string(text) + (reason.empty() ? "" : " (" + reason + ")"));
  DoorLogError(code, kPlace);
  if (waitSeconds > 0) DoorWaitOrLocalKey(waitSeconds);
  throw DoorEnded{kErrorExitStatus};
}

// The BBS leaves the connect speed empty when it has no caller to hand over.
void EndWhenNoConnectSpeed(const std::string& path) {
  if (!session.connectSpeedText.empty()) return;
  EndWithLocalMessage("PCBOARD.SYS gives no connect speed: there is no caller to serve.", 0,
                      fault::kInputPastEnd, path, "");
}

// The caller's record; a number beyond the file's end (or below 1) reads as an empty
// record: blank texts, zero numbers.
void ReadUsersRecord(bool allTakers) {
  PcboardRecords& kept = pcboardRecords;
  kept.usersPath = ResolveDropPath(session.usersFilePath);
  kept.usersRecordNumber = session.userRecordNumber;
  const std::int64_t offset =
      (std::int64_t{session.userRecordNumber} - 1) * std::int64_t{kUsersRecordSize};
  std::optional<std::string> record =
      ReadWholeRecord(kept.usersPath, offset, kUsersRecordSize, kPlace);
  kept.usersRecordInFile = record.has_value();
  if (!record) {
    record = std::string(kUsersRecordSize, ' ');
    for (const pcb::Field field : pcb::users::kBinaryFields) {
      pcb::PutBytes(*record, field, std::string(field.size, '\0'));
    }
  }
  kept.usersRecord = *record;
  ApplyRules(kept.usersRecord, kUsersRules, allTakers);
}

void KeepPcboardSys(const std::string& path, std::string bytes, bool allTakers) {
  pcboardRecords.pcboardSysPath = path;
  pcboardRecords.pcboardSys = std::move(bytes);
  ApplyRules(pcboardRecords.pcboardSys, kPcboardSysRules, allTakers);
  EndWhenNoConnectSpeed(path);
}

// PCBOARD.DAT where the drop file's kind finds it when PCBDAT does not name it.
std::string PcboardDatBeside() {
  if (session.dropFileKind == DropFileKind::UsersSys) {
    return ReplaceTail(session.dropFilePath, kUsersSysName, "PCBOARD.DAT");
  }
  return ReplaceTail(session.dropFilePath, 3, "DAT");
}

// Boards other than PCBoard (WWIV, Synchronet, Icy Board) write PCBOARD.SYS with no
// PCBOARD.DAT beside it, and so name no USERS file: the visit goes on with what the drop
// files hold. A PCBOARD.DAT that PCBDAT names is the sysop's word and must be there.
bool NoPcboardDat() {
  const std::optional<std::string> fromEnv = Plat().GetEnv("PCBDAT");
  if (fromEnv && !fromEnv->empty()) return false;
  std::error_code ec;
  return !std::filesystem::exists(ResolveDropPath(PcboardDatBeside()), ec) && !ec;
}

}  // namespace

void ReadPcboardDat() {
  const std::optional<std::string> fromEnv = Plat().GetEnv("PCBDAT");
  session.pcboardDatPath = fromEnv && !fromEnv->empty() ? *fromEnv : PcboardDatBeside();
  int present = 0;
  const auto lines = ReadDropLines(session.pcboardDatPath, kPcboardDatLines, true, kPlace, present);
  if (present < kPcboardDatLines) {
    RaiseFault(fault::kInputPastEnd, kPlace, "PCBOARD.DAT ends before line 119");
  }
  session.usersFilePath = lines[kUsersPathLine - 1];
  if (session.sysopFlagText.empty() && NumericValue(lines[kSysopFlagLine - 1]) == -1) {
    session.sysopFlagText = "X";
  }
}

void ReadPcboardSys() {
  session.dropFileKind = DropFileKind::PcboardSys;
  CheckDropFile(kPlace);
  const std::string path = ResolveDropPath(session.dropFilePath);
  KeepPcboardSys(path, ReadFileStart(path, kPcboardSysSize, kPlace), true);
  // Without PCBOARD.DAT the USERS record's fields stay empty and only PCBOARD.SYS is
  // written back.
  if (NoPcboardDat()) return;
  ReadPcboardDat();
  ReadUsersRecord(true);
}

void ReadUsersSys() {
  session.dropFileKind = DropFileKind::UsersSys;
  const std::string pcboardSysPath =
      ResolveDropPath(ReplaceTail(session.dropFilePath, kUsersSysName, "PCBOARD.SYS"));
  std::optional<std::string> pcboardSys =
      ReadFileStartIfPresent(pcboardSysPath, kPcboardSysSize, kPlace);
  if (!pcboardSys || pcboardSys->size() < kPcboardSysSize) {
    EndWithLocalMessage(
        "Error reading PCBOARD.SYS", kPcboardSysErrorWaitSeconds,
        pcboardSys ? fault::kInputPastEnd : fault::kFileNotFound, pcboardSysPath,
        std::string(pcboardSys ? "shorter than " + std::to_string(kPcboardSysSize) + " bytes"
                               : "not found") +
            ", and USERS.SYS needs it beside it");
  }
  KeepPcboardSys(pcboardSysPath, std::move(*pcboardSys), false);
  if (!NoPcboardDat()) {
    ReadPcboardDat();
    ReadUsersRecord(false);
  }

  PcboardRecords& kept = pcboardRecords;
  kept.usersSysPath = ResolveDropPath(session.dropFilePath);
  std::string usersSys = ReadFileStart(kept.usersSysPath, kUsersSysReadLimit, kPlace);
  const bool longLayout =
      pcb::Int16(usersSys, pcb::usys::kVersion) >= pcb::usys::kLongLayoutVersion;
  kept.usersSysLayout = longLayout ? kUsersSysLongSize : kUsersSysShortSize;
  usersSys.resize(std::min(usersSys.size(), kept.usersSysLayout));
  kept.usersSys = std::move(usersSys);
  ApplyRules(kept.usersSys, kUsersSysRules, true);
  if (longLayout) {
    session.aliasName = pcb::Bytes(kept.usersSys, pcb::usys::kAliasFlag) == "0"
                            ? std::string()
                            : pcb::NulTrimmed(pcb::Bytes(kept.usersSys, pcb::usys::kAlias));
  }
}

}  // namespace ct
