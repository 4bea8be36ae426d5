// SPDX-License-Identifier: MIT
// Door start-up: the command line, the door configuration file, the drop file, the line.
#include "door/startup.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/base.h"
#include "bbs/bbs.h"
#include "door/connector_handshake.h"
#include "door/output.h"
#include "door/rlogin_connector.h"
#include "door/status_bar.h"
#include "door/time_guard.h"
#include "platform/parts.h"
#include "platform/platform.h"

namespace ct {

namespace {

constexpr int kStartupPlace = 0;
constexpr int kFailureStatus = 1;
constexpr std::int16_t kFossilAnswer = 6484;
constexpr int kConfigLinesRead = 6;
constexpr int kConfigLinesRequired = 4;
constexpr int kOutOfMemory = 7;

constexpr const char* kNoConfigText = "No Configuration file has been specified!";
constexpr const char* kConfigErrorLines[] = {
    "Configuration error!  You must specify the path to one of the following:",
    "USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,",
    "DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS, or TRIBBS.SYS.",
};
constexpr const char* kFossilText = "Fossil driver not initialized!";
constexpr int kDeviceUnavailable = 68;  // the trap's "Device unavailable"

bool ContainsNoCase(const std::string& text, const std::string& part) {
  return !part.empty() && UpperAscii(text).find(UpperAscii(part)) != std::string::npos;
}

// The file a step of start-up works on, named in its fault's line on standard error.
struct StepFile {
  const char* kind;
  const std::string* name;
};

// The fault's own text after the kind of file the step reads, and its name unless the text
// names it already.
std::string FaultDetail(const StepFile& file, const std::string& what) {
  if (file.name == nullptr || file.name->empty()) return what;
  if (ContainsNoCase(what, *file.name)) return std::string(file.kind) + ": " + what;
  return std::string(file.kind) + " " + *file.name + ": " + what;
}

// The trap's code for a failure of the library rather than of the door's own checks.
int CodeForException(const std::exception& e) {
  if (const auto* sys = dynamic_cast<const std::system_error*>(&e)) {
    return ErrorCodeForErrno(sys->code().value());
  }
  if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) return kOutOfMemory;
  return fault::kDeviceIoError;
}

// A fault in a step: its trap, after clearing the local screen when the step asks for it.
// Any failure of start-up ends there, the library's as well as the door's own, so that each
// shows on the sysop's terminal, on standard error and in the log.
// The trap runs outside the catch, so that a fault of the trap itself is not trapped again.
template <typename Step>
void Guarded(bool clearFirst, StepFile file, Step&& step) {
  std::optional<Fault> caught;
  try {
    step();
  } catch (const Fault& f) {
    caught = f;
  } catch (const std::exception& e) {
    caught.emplace(CodeForException(e), kStartupPlace, e.what());
  }
  if (caught) {
    ShowStartupFault();
    if (clearFirst) Plat().console().Clear();
    ErrorTrap(caught->code, caught->location, FaultDetail(file, caught->what()));
  }
}

std::int16_t MinuteOfDay(const std::string& hhmm) {
  return static_cast<std::int16_t>(NumericValue(hhmm.substr(0, 2)) * 60 +
                                   NumericValue(hhmm.substr(3, 2)));
}

// irq: the two characters after the first "/", or the variable IRQ when "%IRQ%" is given.
void ReadIrq(const std::string& upperLine) {
  if (upperLine.find_first_of("/*") == std::string::npos) return;
  if (upperLine.find("%IRQ%") != std::string::npos) {
    session.startup.irq = ToInt16(NumericValue(Plat().GetEnv("IRQ").value_or("")), kStartupPlace);
    return;
  }
  const std::size_t slash = upperLine.find('/');
  const std::string_view line(upperLine);
  session.startup.irq = ToInt16(
      NumericValue(slash == std::string::npos ? line.substr(0, 2) : line.substr(slash + 1, 2)),
      kStartupPlace);
}

void FillLocalRun() {
  session.bbs.userName = "SysOp";
  session.bbs.firstName = "SysOp";
  session.bbs.minutesLeftAtStart = 999;
  session.bbs.timesOn = 1;
  session.startup.bbsName = "Local";
  session.bbs.commPort = 1;
  session.bbs.isSysop = 1;
  session.bbs.localMode = 1;
  session.bbs.nodeNumber = 1;
  session.bbs.displayOn = -1;
  session.bbs.logonTimeText = ClockHhMm();
  session.bbs.logonMinute = ClockTextMinutes(session.bbs.logonTimeText);
  const std::string today = DateText();  // mm-dd-yyyy
  session.bbs.lastCallDate = today.substr(0, 2) + today.substr(3, 2) + today.substr(8, 2);
  session.bbs.connectSpeedText = "LOCAL";
  session.bbs.portSpeedText = "LOCAL";
  session.bbs.ansiDetected = -1;
  session.bbs.graphicsOn = -1;
}

[[noreturn]] void FailNoConfigFile() {
  ShowStartupFault();
  LocalConsole& local = Plat().console();
  local.Clear();
  local.Bell();
  ErrorBanner();
  local.SetCursor(20, 20);
  local.Print(kNoConfigText);
  ReportFault(std::string(kNoConfigText) +
              " Give the door configuration file first on the command line, or LOCAL.");
  LogError(fault::kBadFileName, kStartupPlace);
  DoorDelay(3);
  throw RunEnded{kFailureStatus};
}

[[noreturn]] void FailUnknownDropFile() {
  ShowStartupFault();
  LocalConsole& local = Plat().console();
  local.Bell();
  local.NewLine();
  std::string report = "door configuration file " + session.startup.configFileName +
                       " names the drop file \"" + session.startup.dropFilePath + "\":";
  for (const char* line : kConfigErrorLines) {
    local.Print(line);
    local.NewLine();
    report += std::string(" ") + line;
  }
  ReportFault(report);
  LogError(fault::kBadFileName, kStartupPlace);
  DoorDelay(3);
  throw RunEnded{kFailureStatus};
}

// Each reference is replaced at its first place in the line as the sysop wrote it (in any
// case); the values go in as they stand and are not searched again.
std::string ExpandReferences(const std::string& path) {
  static constexpr const char* kReferences[] = {"PCBDRIVE", "PCBDIR", "PCBNODE", "WCNODEID"};
  struct Span {
    std::size_t at;
    std::size_t length;
    std::string value;
  };
  const std::string upper = UpperAscii(path);
  std::vector<Span> spans;
  for (const char* name : kReferences) {
    const std::string reference = std::string("%") + name + "%";
    const std::size_t at = upper.find(reference);
    if (at == std::string::npos) continue;
    const bool overlaps = std::any_of(spans.begin(), spans.end(), [&](const Span& s) {
      return at < s.at + s.length && s.at < at + reference.size();
    });
    if (!overlaps) spans.push_back({at, reference.size(), Plat().GetEnv(name).value_or("")});
  }
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.at < b.at; });
  std::string out;
  std::size_t pos = 0;
  for (const Span& s : spans) {
    out.append(path, pos, s.at - pos);
    out += s.value;
    pos = s.at + s.length;
  }
  out.append(path, pos, std::string::npos);
  return out;
}

void ReadConfigFile(DropConfig& config) {
  config.lines = ReadDropLines(session.startup.configFileName, kConfigLinesRead, false,
                               kStartupPlace, config.present);
  if (config.present < kConfigLinesRequired) {
    RaiseFault(fault::kInputPastEnd, kStartupPlace, "door configuration file too short");
  }
  session.startup.dropFilePath = ExpandReferences(TrimBlanks(config.lines[0]));
  session.startup.bbsName = TrimBlanks(config.lines[1]);
  session.bbs.sysopFirstName = TrimBlanks(config.lines[2]);
  session.bbs.sysopLastName = TrimBlanks(config.lines[3]);
  session.bbs.sysopName = session.bbs.sysopFirstName + " " + session.bbs.sysopLastName;
}

// The caller's terminal is UTF-8: the word UTF8 on the command line, or the environment
// variable CHERRY_CALLER_UTF8 set to anything but empty or 0 (a BBS sets it per door).
bool CallerWantsUtf8() {
  if (CommandLineHasWord("UTF8")) return true;
  const std::string value = TrimBlanks(Plat().GetEnv("CHERRY_CALLER_UTF8").value_or(""));
  return !value.empty() && value != "0";
}

// The line could not be made: said with what it is and why on standard error and the local
// screen, long enough to be read before the trap's banner replaces it, then a start-up fault.
[[noreturn]] void FailCallerLine(const std::string& text) {
  ReportToStandardError(text);
  LocalConsole& local = Plat().console();
  local.Bell();
  local.SetColour(12, 0);
  local.NewLine();
  local.Print(text);
  local.NewLine();
  WaitOrLocalKey(3);
  RaiseFault(kDeviceUnavailable, kStartupPlace, text);
}

[[noreturn]] void FailConnect(const std::string& target, const std::string& problem) {
  FailCallerLine("Cannot connect to the caller's line " + target + ": " + problem);
}

// Which stream the caller is on: a connection the door makes to the board (CONNECT=), else a
// socket the BBS named (on the command line, else in DOOR32.SYS) once the platform has found
// it is one; the standard streams otherwise, or the port when none names a socket. A socket
// may carry raw telnet.
void ChooseCallerLine() {
  const std::optional<std::string> target = CallerConnectTarget();
  const std::optional<int> handle = CallerSocketHandle();
  const bool door32 = session.bbs.dropFileKind == DropFileKind::Door32Sys;
  if (target || handle || door32) session.bbs.useFossil = 1;
  if (target) {
    std::string problem;
    if (!Plat().ConnectCallerSocket(*target, problem)) FailConnect(*target, problem);
  } else if (handle && !Plat().UseCallerSocket(*handle) && CommandLineSocketWord()) {
    // The board named the line itself: reading the standard streams instead would end the
    // visit at once with nothing said. A DOOR32.SYS handle that is none leaves them the line.
    FailCallerLine("No line for the remote caller: SOCKET=" + std::to_string(*handle) +
                   " names no open socket");
  }
  session.startup.callerTelnet = session.bbs.useFossil == 1 && Plat().CallerLineIsSocket() ? 1 : 0;
  session.startup.callerUtf8 = CallerWantsUtf8() ? 1 : 0;
  // A door server's caller: rlogin is a raw 8-bit line, in the character set of the board.
  if (session.startup.rloginCaller != 0) {
    session.startup.callerTelnet = 0;
    session.startup.callerUtf8 = session.startup.rloginUtf8;
  }
  session.run.callerInput.Reset();
}

// A port the drop file names that cannot be opened leaves no caller to serve: said with the
// device and the reason, then ended as a start-up fault.
[[noreturn]] void FailLineOpen() {
  std::string problem = Plat().line().OpenProblem();
  if (problem.empty()) problem = "the line cannot be opened";
  FailCallerLine("Cannot open the caller's line COM" + std::to_string(session.bbs.commPort) + ": " +
                 problem);
}

// A remote caller (the drop file gives a connect speed) on no port at all, and no stream or
// socket named on the command line: nobody would see the visit.
[[noreturn]] void FailNoLine() {
  FailCallerLine("No line for the remote caller: the drop file names port " +
                 std::to_string(session.bbs.commPort) + " at connect speed " +
                 session.bbs.connectSpeedText +
                 "; run the door with /FD, SOCKET= or CONNECT=, or name a port from 1 to 15");
}

void OpenCallerLine() {
  Plat().line().SetHeldSendWait(DoorWhileLineHeld);
  if (session.bbs.useFossil == 1) {
    PortOpen(DoorLinePort(), session.startup.portStatus, 1, session.startup.irq);
    if (session.startup.portStatus != kFossilAnswer) {
      ReportToStandardError(kFossilText);
      DoorClearScreen(0);
      DoorWrite(kFossilText,
                {.fg = 12, .blink = true, .row = 10, .newLine = true, .centre = Centring::Centred});
      DoorDelay(5);
    }
  } else {
    if (session.bbs.commPort == 0) FailNoLine();
    std::int16_t interruptLine = session.startup.irq;
    PortOpen(session.bbs.commPort, interruptLine, 0, session.startup.irq);
    if (session.bbs.commPort != 0 && !Plat().line().IsOpen()) FailLineOpen();
  }
  ArmCarrierNotification();
}

}  // namespace

void DoorStartup() {
  DropConfig config;
  const DropFormat* format = nullptr;
  bool localRun = false;
  bool rloginRun = false;

  Guarded(true, {"door configuration file", &session.startup.configFileName}, [&] {
    session.bbs.timeAdjust = 0;
    session.startup.crlfText = "\r\n";
    session.startup.escText = "\x1b";
    session.startup.spaceText = " ";
    session.startup.doorStartMinute = MinuteOfDay(ClockHhMm());
    session.run.lastActivitySecs = DoorSecondsOfDay();
    session.run.carrierLost = 0;
    session.run.cursorRow = 1;
    session.run.cursorCol = 1;
    // The door server admitted this caller from the handshake and the board's line.
    if (session.startup.rloginCaller != 0) {
      session.bbs.logonTimeText = ClockHhMm();
      session.bbs.logonMinute = ClockTextMinutes(session.bbs.logonTimeText);
      rloginRun = true;
      return;
    }

    // The name rules look at the line in upper case; the file name is opened as written.
    const std::string& raw = session.startup.commandLine;
    const std::size_t first = raw.find_first_not_of(" \t");
    const std::string line = first == std::string::npos ? std::string() : raw.substr(first);
    ReadIrq(UpperAscii(line));
    if (CommandLineHasWord("/FD")) session.bbs.useFossil = 1;
    const std::size_t blank = line.find(' ');
    session.startup.configFileName = blank == std::string::npos ? line : line.substr(0, blank + 1);

    if (CommandLineHasWord("LOCAL")) {
      FillLocalRun();
      localRun = true;
      return;
    }
    session.startup.configFileName = TrimBlanks(session.startup.configFileName);
    if (session.startup.configFileName.empty()) FailNoConfigFile();
    ReadConfigFile(config);
    format = DropFormatForPath(session.startup.dropFilePath);
    if (format == nullptr) FailUnknownDropFile();
  });

  if (!localRun && !rloginRun) {
    Guarded(false, {"drop file", &session.startup.dropFilePath},
            [&] { format->read(*format, config); });
  }

  Guarded(true, {"", nullptr}, [&] {
    if (session.bbs.firstName.empty()) {
      const std::size_t blank = session.bbs.userName.find(' ');
      if (blank != std::string::npos) session.bbs.firstName = session.bbs.userName.substr(0, blank);
    }
    session.bbs.localMode = session.bbs.connectSpeedText == "LOCAL" ? 1 : 0;
    // A drop file cannot make the caller's own streams the sysop's console: a session it
    // calls local is served there as any caller is.
    // On the standard streams or a socket the caller is remote, whatever the drop file says.
    if (!localRun && StreamsMayBeCallers()) session.bbs.localMode = 0;
    if (session.bbs.localMode == 0) ChooseCallerLine();
    Plat().AttachLocalScreen(session.bbs.useFossil == 1 && session.bbs.localMode == 0);
    DoorStatusLine();
    const ScreenModel& screen = Plat().console().model();
    session.run.cursorRow = static_cast<std::int16_t>(screen.CursorRow());
    session.run.cursorCol = static_cast<std::int16_t>(screen.CursorCol());
    if (session.bbs.localMode == 1) {
      // No line to watch, but SIGTERM and a hung-up sysop terminal still end the run.
      ArmCarrierNotification();
      return;
    }
    OpenCallerLine();
  });

  // RLOGIN=: the visit is played on a door server, the board's caller relayed to it.
  if (const std::optional<std::string> server = RloginWordOf(session.startup.commandLine)) {
    DoorPlayOnServer(*server);
  }
}

}  // namespace ct
