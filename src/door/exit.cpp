// SPDX-License-Identifier: MIT
// Ending a visit: goodbye, drop-file write-back, line closed, process ended.
#include "door/exit.h"

#include <algorithm>
#include <string>

#include "base/base.h"
#include "bbs/bbs.h"
#include "door/output.h"
#include "platform/parts.h"
#include "platform/platform.h"

namespace ct {

namespace {

constexpr int kOrderlyExitStatus = 0;
constexpr int kScreenCols = 80;
constexpr int kLongestCentredLine = 78;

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
  const bool ansi = session.bbs.ansiDetected == -1;
  const std::string thanks = "Thank you for using ";
  const std::string bbs = TrimBlanks(session.startup.bbsName);
  const std::string pleaseWait = "Please wait while ";
  const std::string reloads = " reloads.";

  DoorNewLine(1);
  const std::string thanksLine = thanks + "^" + session.game.programName + "^";
  if (ansi) {
    DoorWrite(thanksLine, {.fg = 14, .newLine = true, .centre = Centring::Centred, .markup = true});
  } else {
    DoorWrite(CentringBlanks(thanks.size() + session.game.programName.size()) + thanksLine,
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
  ErrorBanner();
  console.SetCursor(20, 20);
  console.SetColour(15, 0);
  console.Print("Error writing System File!!");
  DoorDelay(4);
}

}  // namespace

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
    if (UpperAscii(mode) == "Y") SayGoodbye();
    WriteDropFileBack();
  }
  if (session.bbs.localMode == 0) PortClose();
  throw RunEnded{kOrderlyExitStatus};
}

}  // namespace ct
