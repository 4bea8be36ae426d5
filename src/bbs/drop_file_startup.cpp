// SPDX-License-Identifier: MIT
// Start-up's side of the drop files: the file access, the messages on the sysop's screen,
// the waits and the traps; what the bytes mean is left to each format's parse.
#include "bbs/drop_file_startup.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/base.h"
#include "bbs/command_line.h"
#include "bbs/door_session.h"
#include "bbs/drop_file_io.h"
#include "bbs/drop_formats.h"
#include "bbs/drop_lines.h"
#include "bbs/error_trap.h"
#include "bbs/pcboard.h"
#include "bbs/pcboard_dat.h"
#include "bbs/pcboard_sys.h"
#include "bbs/users_record.h"
#include "bbs/users_sys.h"
#include "platform/parts.h"
#include "platform/platform.h"

namespace ct {

namespace {

constexpr const char* kMissingFileText = "Error reading System File!!";
constexpr int kPcboardPlace = place::kPcboardSys;
constexpr int kErrorExitStatus = 1;
constexpr int kPcboardSysErrorWaitSeconds = 4;
// A caller run needs more of USERS.SYS than this, and a longer file is only its extensions.
constexpr std::size_t kUsersSysReadLimit = kUsersSysLongSize;
constexpr std::size_t kUsersSysName = 9;  // "USERS.SYS"

// The drop file's bytes, as far as its `lines` lines go.
std::string DropBytes(int lines, int place) {
  return ReadDropBytes(session.startup.dropFilePath, lines, place);
}

// The path with its last `count` characters replaced (the sibling files of a drop file).
std::string ReplaceTail(const std::string& path, std::size_t count, std::string_view tail) {
  const std::string trimmed = TrimBlanks(path);
  return trimmed.substr(0, trimmed.size() - std::min(count, trimmed.size())) + std::string(tail);
}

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
  ReportFault(file + ": " + std::string(text) + (reason.empty() ? "" : " (" + reason + ")"));
  LogError(code, kPcboardPlace);
  if (waitSeconds > 0) WaitOrLocalKey(waitSeconds);
  throw RunEnded{kErrorExitStatus};
}

// The BBS leaves the connect speed empty when it has no caller to hand over.
void EndWhenNoConnectSpeed(const std::string& path) {
  if (!session.bbs.connectSpeedText.empty()) return;
  EndWithLocalMessage("PCBOARD.SYS gives no connect speed: there is no caller to serve.", 0,
                      fault::kInputPastEnd, path, "");
}

// What the BBS said so far, as the next parse starts from it.
const BbsSaid& SaidSoFar() {
  return session.bbs;
}

PcboardFields& Pcboard() {
  return HeldDropFields<PcboardFields>(session.dropFields);
}

void KeepPcboardSys(const std::string& path, std::string bytes, PcboardKind kind) {
  PcboardFields kept;
  kept.records.pcboardSysPath = path;
  kept.records.pcboardSys = std::move(bytes);
  const std::string record = kept.records.pcboardSys;
  TakeParsed(ParsePcboardSys(record, kind, SaidSoFar(), std::move(kept)));
  EndWhenNoConnectSpeed(path);
}

// The caller's record; a number beyond the file's end (or below 1) reads as an empty one.
void ReadUsersRecord(PcboardKind kind) {
  PcboardRecords& kept = Pcboard().records;
  kept.usersPath = ResolveDropPath(Pcboard().usersFilePath);
  kept.usersRecordNumber = session.bbs.userRecordNumber;
  const std::int64_t offset =
      (std::int64_t{session.bbs.userRecordNumber} - 1) * std::int64_t{kUsersRecordSize};
  std::optional<std::string> record =
      ReadWholeRecord(kept.usersPath, offset, kUsersRecordSize, kPcboardPlace);
  kept.usersRecordInFile = record.has_value();
  kept.usersRecord = record ? std::move(*record) : EmptyUsersRecord();
  const std::string usersRecord = kept.usersRecord;
  TakeParsed(ParseUsersRecord(usersRecord, kind, SaidSoFar(), Pcboard()));
}

}  // namespace

void CheckDropFile(int place) {
  std::error_code ec;
  if (std::filesystem::exists(ResolveDropPath(session.startup.dropFilePath), ec)) return;
  ShowStartupFault();
  LocalConsole& local = Plat().console();
  local.Clear();
  local.Bell();
  local.SetColour(12, 0);
  local.SetCursor(19, 20);
  local.Print(kMissingFileText);
  WaitOrLocalKey(3);
  ErrorTrap(fault::kFileNotFound, place,
            std::string(kMissingFileText) + " " + session.startup.dropFilePath);
}

DropContext DropContextNow() {
  const TimeOfDay now = Plat().clock().Now();
  return DropContext{ClockHhMm(), now.hour * 60 + now.minute, DateText(),
                     session.startup.dropFilePath};
}

void TakeParsed(ParsedDrop parsed) {
  session.bbs = std::move(parsed.said);
  session.dropFields = std::move(parsed.own);
  if (parsed.fault) RaiseFault(parsed.fault->code, parsed.fault->place, parsed.fault->what);
}

void ReadTextDropFile(const DropFormat& format, const DropConfig&) {
  session.bbs.dropFileKind = format.kind;
  CheckDropFile(format.readerPlace);
  const std::string bytes = DropBytes(format.linesRead, format.readerPlace);
  TakeParsed(format.parse(bytes, DropContextNow(), SaidSoFar()));
}

namespace {

void ReadTextKind(DropFileKind kind) {
  ReadTextDropFile(*DropFormatOfKind(kind), DropConfig{});
}

}  // namespace

void ReadDoorSys() {
  ReadTextKind(DropFileKind::DoorSys);
}

void ReadUserInfoDat() {
  ReadTextKind(DropFileKind::UserInfoDat);
}

void ReadCallInfoBbs() {
  ReadTextKind(DropFileKind::CallInfoBbs);
}

void ReadDorInfoDef() {
  ReadTextKind(DropFileKind::DorInfoDef);
}

void ReadSfDoorsDat() {
  ReadTextKind(DropFileKind::SfDoorsDat);
}

void ReadGtUserBbs() {
  ReadTextKind(DropFileKind::GtUserBbs);
}

void ReadTriBbsSys() {
  ReadTextKind(DropFileKind::TriBbsSys);
}

void ReadDoor32Sys() {
  ReadTextKind(DropFileKind::Door32Sys);
}

void ReadUserInfoDatWithDoorSys(const DropFormat&, const DropConfig&) {
  const std::string userInfoPath = session.startup.dropFilePath;
  session.startup.dropFilePath = userInfoPath.substr(0, userInfoPath.size() - 12) + "DOOR.SYS";
  ReadDoorSys();
  session.startup.dropFilePath = userInfoPath;
  ReadUserInfoDat();
}

void ReadGtUserBbsWithConfig(const DropFormat&, const DropConfig& config) {
  constexpr int kConfigPlace = 0;  // the values are the configuration's, not the file's
  if (config.present >= 5) {
    session.bbs.commPortText = config.lines[4];
    session.bbs.commPort = ToInt16(NumericValue(config.lines[4]), kConfigPlace);
    if (config.present >= 6) {
      session.bbs.nodeNumber = ToInt16(NumericValue(config.lines[5]), kConfigPlace);
    }
  }
  if (session.bbs.commPort < 1) session.bbs.commPort = 1;
  if (session.bbs.nodeNumber < 1) session.bbs.nodeNumber = 1;
  ReadGtUserBbs();
}

namespace {

// PCBOARD.DAT where the drop file's kind finds it when PCBDAT does not name it.
std::string PcboardDatBeside() {
  if (session.bbs.dropFileKind == DropFileKind::UsersSys) {
    return ReplaceTail(session.startup.dropFilePath, kUsersSysName, "PCBOARD.DAT");
  }
  return ReplaceTail(session.startup.dropFilePath, 3, "DAT");
}

// Boards other than PCBoard (WWIV, Synchronet, Icy Board) write PCBOARD.SYS with no
// PCBOARD.DAT beside it, and so name no USERS file: the visit goes on with what the drop
// files hold, the USERS record's fields empty, and only they are written back. A
// PCBOARD.DAT that PCBDAT names is the sysop's word and must be there.
bool NoPcboardDat() {
  const std::optional<std::string> fromEnv = Plat().GetEnv("PCBDAT");
  if (fromEnv && !fromEnv->empty()) return false;
  std::error_code ec;
  return !std::filesystem::exists(ResolveDropPath(PcboardDatBeside()), ec) && !ec;
}

}  // namespace

void ReadPcboardDat() {
  const std::optional<std::string> fromEnv = Plat().GetEnv("PCBDAT");
  Pcboard().pcboardDatPath = fromEnv && !fromEnv->empty() ? *fromEnv : PcboardDatBeside();
  const std::string bytes =
      ReadDropBytes(Pcboard().pcboardDatPath, kPcboardDatLines, kPcboardPlace);
  TakeParsed(ParsePcboardDat(bytes, SaidSoFar(), Pcboard()));
}

void ReadPcboardSys() {
  session.bbs.dropFileKind = DropFileKind::PcboardSys;
  CheckDropFile(kPcboardPlace);
  const std::string path = ResolveDropPath(session.startup.dropFilePath);
  KeepPcboardSys(path, ReadFileStart(path, kPcboardSysSize, kPcboardPlace),
                 PcboardKind::PcboardSys);
  if (NoPcboardDat()) return;
  ReadPcboardDat();
  ReadUsersRecord(PcboardKind::PcboardSys);
}

void ReadPcboardSysFormat(const DropFormat&, const DropConfig&) {
  ReadPcboardSys();
}

void ReadUsersSysFormat(const DropFormat&, const DropConfig&) {
  ReadUsersSys();
}

void ReadUsersSys() {
  session.bbs.dropFileKind = DropFileKind::UsersSys;
  const std::string pcboardSysPath =
      ResolveDropPath(ReplaceTail(session.startup.dropFilePath, kUsersSysName, "PCBOARD.SYS"));
  std::optional<std::string> pcboardSys =
      ReadFileStartIfPresent(pcboardSysPath, kPcboardSysSize, kPcboardPlace);
  if (!pcboardSys || pcboardSys->size() < kPcboardSysSize) {
    EndWithLocalMessage(
        "Error reading PCBOARD.SYS", kPcboardSysErrorWaitSeconds,
        pcboardSys ? fault::kInputPastEnd : fault::kFileNotFound, pcboardSysPath,
        std::string(pcboardSys ? "shorter than " + std::to_string(kPcboardSysSize) + " bytes"
                               : "not found") +
            ", and USERS.SYS needs it beside it");
  }
  KeepPcboardSys(pcboardSysPath, std::move(*pcboardSys), PcboardKind::UsersSys);
  if (!NoPcboardDat()) {
    ReadPcboardDat();
    ReadUsersRecord(PcboardKind::UsersSys);
  }

  PcboardRecords& kept = Pcboard().records;
  kept.usersSysPath = ResolveDropPath(session.startup.dropFilePath);
  std::string usersSys = ReadFileStart(kept.usersSysPath, kUsersSysReadLimit, kPcboardPlace);
  kept.usersSysLayout = UsersSysLayout(usersSys);
  usersSys.resize(std::min(usersSys.size(), kept.usersSysLayout));
  kept.usersSys = usersSys;
  TakeParsed(ParseUsersSys(usersSys, SaidSoFar(), Pcboard()));
}

}  // namespace ct
