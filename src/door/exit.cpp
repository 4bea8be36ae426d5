// Ending a visit: goodbye, drop-file write-back, line closed, process ended.
#include "door/exit.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "bbs/door_session.h"
#include "bbs/serial_port.h"
#include "bbs/write_back.h"
#include "door/big_font.h"
#include "door/fault.h"
#include "door/output.h"
#include "platform/local_console.h"
#include "platform/platform.h"

namespace ct {

namespace {

constexpr int kOrderlyExitStatus = 0;
constexpr int kScreenCols = 80;
constexpr int kLongestCentredLine = 78;

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string TrimBlanks(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Leading blanks that centre a line on a terminal without cursor positioning:
// half of what is left of 80 columns, halves going to the even neighbour.
std::string CentringBlanks(std::size_t visibleLength) {
  const int length = static_cast<int>(std::min<std::size_t>(visibleLength, kLongestCentredLine));
  const int room = kScreenCols - length;
  int blanks = room / 2;
  if (room % 2 != 0 && blanks % 2 != 0) ++blanks;
  return std::string(static_cast<std::size_t>(blanks), ' ');
}

void SayGoodbye() {
  const bool ansi = session.ansiDetected == -1;
  const std::string thanks = "Thank you for using ";
  const std::string bbs = TrimBlanks(session.bbsName);
  const std::string pleaseWait = "Please wait while ";
  const std::string reloads = " reloads.";

  DoorNewLine(1);
  const std::string thanksLine = thanks + "^" + session.programName + "^";
  if (ansi) {
    DoorWrite(thanksLine, {.fg = 14, .newLine = true, .centre = Centring::Centred, .markup = true});
  } else {
    DoorWrite(CentringBlanks(thanks.size() + session.programName.size()) + thanksLine,
              {.fg = 14, .newLine = true, .markup = true});
  }
  DoorNewLine(1);
  const std::string waitLine = pleaseWait + "|" + bbs + "|" + reloads;
  if (ansi) {
    DoorWrite(waitLine, {.fg = 11, .centre = Centring::Centred, .markup = true});
  } else {
    DoorWrite(CentringBlanks(pleaseWait.size() + bbs.size() + reloads.size()) + waitLine,
              {.fg = 11, .markup = true});
  }
  DoorWrite(" ", {.newLine = true});
}

void WriteDropFileBack() {
  if (WriteBackDropFile() != WriteBackResult::UnknownKind) return;
  LocalConsole& console = Plat().console();
  console.Bell();
  console.SetColour(7, 0);
  console.Clear();
  DoorErrorBanner();
  console.SetCursor(20, 20);
  console.SetColour(15, 0);
  console.Print("Error writing System File!!");
  DoorDelay(4);
}

}  // namespace

bool CommandLineSaysLocal() {
  const std::string& line = session.commandLine;
  std::size_t pos = 0;
  while (pos < line.size()) {
    const auto start = line.find_first_not_of(" \t", pos);
    if (start == std::string::npos) break;
    auto end = line.find_first_of(" \t", start);
    if (end == std::string::npos) end = line.size();
    if (Upper(line.substr(start, end - start)) == "LOCAL") return true;
    pos = end;
  }
  return false;
}

void DoorExit(const std::string& mode) {
  // From here on the run is ending: a carrier drop while saying goodbye must not
  // start a second exit (and a second write-back) from inside this one.
  DisarmCarrierNotification();
  if (CommandLineSaysLocal()) {
    LocalConsole& console = Plat().console();
    console.NewLine();
    console.Print("Returning you to DOS");
    console.NewLine();
  } else {
    if (Upper(mode) == "Y") SayGoodbye();
    WriteDropFileBack();
  }
  if (session.localMode == 0) PortClose();
  throw DoorEnded{kOrderlyExitStatus};
}

}  // namespace ct
