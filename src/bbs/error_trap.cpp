// SPDX-License-Identifier: MIT
// The fatal-error trap: the banner on the local screen, the log line, the end of the run.
#include "bbs/error_trap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "base/base.h"
#include "bbs/big_font.h"
#include "bbs/command_line.h"
#include "bbs/door_session.h"
#include "platform/parts.h"
#include "platform/platform.h"

namespace ct {

namespace {

struct ErrorEntry {
  int code;
  const char* text;
};

constexpr ErrorEntry kErrorTexts[] = {
    {1, "NEXT without FOR"},    {2, "Syntax Error"},           {3, "RETURN without GOSUB"},
    {4, "Out of DATA"},         {5, "Illegal Function Call"},  {6, "Overflow"},
    {7, "Out of Memory"},       {9, "Subscript out of range"}, {10, "Duplicate Definition"},
    {11, "Division by Zero"},   {13, "Type Mismatch"},         {14, "Out of String Space"},
    {24, "Device Timeout"},     {26, "FOR without NEXT"},      {29, "WHILE without WEND"},
    {30, "WEND without WHILE"}, {50, "FIELD overflow"},        {52, "Bad File Number"},
    {53, "File not found"},     {54, "Bad File Mode"},         {55, "File already OPEN"},
    {57, "Device I/O Error"},   {58, "File Already Exists"},   {61, "Disk Full"},
    {62, "Input Past End"},     {63, "Bad record number"},     {64, "Bad file name"},
    {68, "Device unavailable"}, {70, "Permission denied"},     {75, "Path/File access error"},
    {76, "Path not found"},
};
constexpr const char* kUndefinedError = "Undefined error";

// The drop-file checks of the readers whose failure means there is no usable caller line.
constexpr int kLocalOnlyPlaces[] = {10, 20, 30, 40, 50, 60, 70};

constexpr const char* kErrorLogName = "JAMBWERK.ERR";
constexpr int kTextRow = 20;
constexpr int kTextCol = 20;
constexpr int kFaultFg = 28;  // blinking light red
constexpr int kWaitSeconds = 2;
constexpr int kTrapExitStatus = 1;

// A number as BASIC's PRINT writes it: a sign place (blank or "-"), the digits, a blank.
std::string PrintedNumber(long value) {
  const std::string digits = std::to_string(value < 0 ? -value : value);
  return (value < 0 ? "-" : " ") + digits + " ";
}

// Lines for standard error held back while it is a terminal the local screen may be on.
std::vector<std::string>& HeldReports() {
  static std::vector<std::string> held;
  return held;
}

// One terminal (by its device, whatever node it was opened through) or one open file.
bool SameFile(int a, int b) {
  struct stat sa {
  }, sb{};
  if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
  if (S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode)) return sa.st_rdev == sb.st_rdev;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Standard error is the caller's line when a BBS handed it the caller's socket, or, in a
// run on the standard streams, the caller's pty that standard input or output are. Decided
// from the command line and what start-up knows so far, so that it holds before the line
// is opened too.
bool StandardErrorIsCallersLine() {
  if (CommandLineSaysLocal()) return false;
  const bool door32 = session.bbs.dropFileKind == DropFileKind::Door32Sys;
  // A connection the door makes itself is never one of its standard streams.
  if (CallerConnectTarget()) return false;
  const int socket = CallerSocketHandle().value_or(-1);
  if (socket >= 0) return socket == STDERR_FILENO || SameFile(STDERR_FILENO, socket);
  if (session.bbs.useFossil != 1 && !door32) return false;
  return SameFile(STDERR_FILENO, STDIN_FILENO) || SameFile(STDERR_FILENO, STDOUT_FILENO);
}

void WriteStandardError(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

std::string FaultLine(int code, int location, const std::string& detail) {
  std::string line = detail.empty() ? std::string() : detail + ": ";
  line += ErrorText(code);
  line += " (error " + std::to_string(code) + " in line " + std::to_string(location) + ")";
  return line;
}

void ShowFault(const char* text) {
  LocalConsole& console = Plat().console();
  console.SetColour(7, 0);
  console.Clear();
  console.Bell();
  ErrorBanner();
  console.SetCursor(kTextRow, kTextCol);
  console.SetColour(kFaultFg, 0);
  console.Print(text);
  console.SetColour(15, 0);
  console.Print("  Aborting.......");
  console.NewLine();
}

// The log is the sysop's only record of the fault; losing the line must not turn
// into a second fault while the run is already ending.
void AppendLogLine(int code, int location) {
  try {
    const std::string line = "Jambwerk: ERROR # " + PrintedNumber(code) + " in Line" +
                             PrintedNumber(location) + " ON " + DateText() + " AT " + TimeText() +
                             "\r\n";
    // Appended through the same link and file-kind checks as every other write.
    FileFailure failed;
    const int fd = OpenRegularFile(kErrorLogName, O_WRONLY | O_APPEND | O_CREAT, 0644, failed);
    if (fd < 0) {
      // The one record of the fault is lost: whoever reads standard error learns why.
      const std::string why = failed.err == EACCES && !AccessOf(".").writable
                                  ? "the game directory " + AbsolutePathText(".") +
                                        " is not writable by user " + EffectiveUserText()
                              : failed.err != 0 ? failed.what + ": " + std::strerror(failed.err)
                                                : failed.what;
      ReportFault(std::string("the error log ") + kErrorLogName + " was not written: " + why);
      return;
    }
    const ssize_t written = ::write(fd, line.data(), line.size());
    (void)written;  // nothing more can be done about a log line that does not fit
    ::close(fd);
  } catch (...) {
  }
}

}  // namespace

const char* ErrorText(int code) {
  for (const ErrorEntry& entry : kErrorTexts) {
    if (entry.code == code) return entry.text;
  }
  return kUndefinedError;
}

void LogError(int code, int location) {
  if (session.check.only) {
    session.check.loggedCode = code;
    return;
  }
  AppendLogLine(code, location);
}

void ReportLine(std::string_view line) {
  try {
    if (session.check.only) {
      session.check.reports.emplace_back(line);
      return;
    }
    if (StandardErrorIsCallersLine()) return;
    if (isatty(STDERR_FILENO) != 0) {
      HeldReports().emplace_back(line);
      return;
    }
    WriteStandardError(line);
  } catch (...) {
    // The report is a courtesy; the run is ending either way.
  }
}

void ReportFault(std::string_view text) {
  ReportLine("cherrytumbler: " + std::string(text));
}

void FlushFaultReports() {
  std::vector<std::string> held;
  held.swap(HeldReports());
  for (const std::string& line : held) WriteStandardError(line);
}

void ErrorTrap(int code, int location, const std::string& detail) {
  // A check reports the fault a visit would end with and goes on to the next file.
  if (session.check.only) throw Fault(code, location, detail);
  if (std::find(std::begin(kLocalOnlyPlaces), std::end(kLocalOnlyPlaces), location) !=
      std::end(kLocalOnlyPlaces)) {
    session.bbs.localMode = 1;
    session.bbs.displayOn = -1;
  }
  ReportFault(FaultLine(code, location, detail));
  // Logged before the wait: a board that ends the door meanwhile must not lose the line.
  AppendLogLine(code, location);
  ShowFault(ErrorText(code));
  WaitOrLocalKey(kWaitSeconds);
  throw RunEnded{kTrapExitStatus};
}

}  // namespace ct
