// The fatal-error trap: the banner on the local screen, the log line, the end of the run.
#include "door/error_trap.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>

#include "bbs/door_session.h"
#include "door/big_font.h"
#include "door/fault.h"
#include "door/output.h"
#include "platform/local_console.h"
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

void ShowFault(const char* text) {
  LocalConsole& console = Plat().console();
  console.SetColour(7, 0);
  console.Clear();
  console.Bell();
  DoorErrorBanner();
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
    std::ofstream log(kErrorLogName, std::ios::binary | std::ios::app);
    if (log) log.write(line.data(), static_cast<std::streamsize>(line.size()));
  } catch (...) {
  }
}

}  // namespace

const char* DoorErrorText(int code) {
  for (const ErrorEntry& entry : kErrorTexts) {
    if (entry.code == code) return entry.text;
  }
  return kUndefinedError;
}

void DoorErrorTrap(int code, int location) {
  if (std::find(std::begin(kLocalOnlyPlaces), std::end(kLocalOnlyPlaces), location) !=
      std::end(kLocalOnlyPlaces)) {
    session.localMode = 1;
    session.displayOn = -1;
  }
  ShowFault(DoorErrorText(code));
  DoorWaitOrLocalKey(kWaitSeconds);
  AppendLogLine(code, location);
  throw DoorEnded{kTrapExitStatus};
}

}  // namespace ct
