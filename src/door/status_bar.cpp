// SPDX-License-Identifier: MIT
// The sysop's two-row status bar and its key help, drawn on the local screen only.
#include "door/status_bar.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "bbs/bbs.h"
#include "platform/parts.h"
#include "platform/platform.h"

namespace ct {

namespace {

// Keeps the visit's minute counts up to date and draws them, with the caller's data, on rows 24
// and 25 of the sysop's screen; a second view of the same rows lists the keys. DoorStatusLine
// computes the times before it draws, and DoorStatusHelp switches between the two views through
// session.run.statusHelpShown. Both drawings run between BeginBar and EndBar, which open the rows
// to writing and then give the screen back to the door. Drawing happens only while displayOn is
// -1, but the times are computed by DoorStatusLine either way.
constexpr int kMinutesPerDay = 1440;
constexpr int kBarTop = 24;
constexpr int kBarBottom = 25;
constexpr int kCols = 80;
constexpr int kLastDoorRow = 23;

// The bar's colours: black on grey, the node in yellow on red, the PCBoard flag blinking.
constexpr int kBarFg = 0, kBarBg = 7;
constexpr int kNodeFg = 14, kNodeBg = 4;
constexpr int kFlagFg = 16;

struct HelpLabels {
  std::string_view lead, up, down, right, left;
};
constexpr HelpLabels kPcboardHelp = {"ALT-N = NEXT   ALT-X = DOS    ", " = Time+   ", " = Time-   ",
                                     " = Level+   ", " = Level-"};
constexpr HelpLabels kOtherHelp = {" ", " = Add Time     ", " = Subtract Time     ",
                                   " = Add Level     ", " = Subtract Level "};
constexpr std::string_view kToggleHelp =
    "  F3=Print[ ]  F4=Page[ ]  F5=Shell  F7=Alarm[ ]  F8=Dump  F9=Display  F10=Chat";
// Columns of the blanks between the brackets in kToggleHelp when it starts at column 1: "
// F3=Print[" fills 1 to 11, so the first mark goes in 12. A change to that text must move these
// too.
constexpr int kPrinterMarkCol = 12, kPageMarkCol = 24, kAlarmMarkCol = 47;

bool PcboardKind() {
  return session.bbs.dropFileKind == DropFileKind::PcboardSys ||
         session.bbs.dropFileKind == DropFileKind::UsersSys;
}

LocalConsole& Local() {
  return Plat().console();
}

// Text at a place of the bar; what would run past the last column is left out.
void PrintAt(int row, int col, std::string_view text) {
  col = std::clamp(col, 1, kCols);
  Local().SetCursor(row, col);
  // Counts the places from col to 80 inclusive: at column 75 six characters remain.
  Local().Print(
      text.substr(0, static_cast<std::size_t>(kCols) - static_cast<std::size_t>(col) + 1));
}

// Text at the cursor; text that does not fit in the rest of the row starts on the next.
void PrintFlowing(std::string_view text) {
  const ScreenModel& model = Local().model();
  // On the bottom row there is no next row, so the text stays where the cursor is.
  if (model.CursorCol() + static_cast<int>(text.size()) - 1 > kCols &&
      model.CursorRow() < kBarBottom) {
    Local().SetCursor(model.CursorRow() + 1, 1);
  }
  Local().Print(text);
}

// A minute count right-aligned to column 73: four places above 999, else three.
void PrintMinutes(int row, int minutes) {
  char buf[16];
  if (minutes > 999) {
    std::snprintf(buf, sizeof buf, "%4d", minutes);
    PrintAt(row, 70, buf);
  } else {
    std::snprintf(buf, sizeof buf, "%3d", minutes);
    PrintAt(row, 71, buf);
  }
}

std::string WithThousands(int value) {
  std::string digits = std::to_string(value);
  // Works from the right so that places still to come do not shift: 1234567 becomes 1234,567 and
  // then 1,234,567.
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<std::size_t>(at), ",");
  }
  return digits;
}

std::string TimesOnText(int timesOn) {
  if (timesOn > 999) return WithThousands(timesOn);
  if (timesOn > 9) return std::to_string(timesOn);
  // A small number keeps the blanks a number is printed with on the PC.
  return (timesOn >= 0 ? " " : "") + std::to_string(timesOn) + " ";
}

void BeginBar() {
  LocalConsole& local = Local();
  // The region stays at rows 1 to 23 between drawings, so it is widened first to take in the bar.
  local.SetScrollRegion(1, kBarBottom);
  local.ShowCursor(false);
  local.SetColour(kBarFg, kBarBg);
  for (int row = kBarTop; row <= kBarBottom; ++row) PrintAt(row, 1, std::string(kCols, ' '));
  local.SetColour(kNodeFg, kNodeBg);
  const int node = session.bbs.nodeNumber;
  PrintAt(kBarTop, 1, std::to_string(node) + (node < 10 ? " " : ""));
  local.SetColour(kBarFg, kBarBg);
}

void EndBar() {
  LocalConsole& local = Local();
  // Keeps the door's scrolling off the bar. The cursor returns to the door's own saved position,
  // which drawing the bar leaves unchanged.
  local.SetScrollRegion(1, kLastDoorRow);
  local.SetColour(15, 0);
  local.SetCursor(session.run.cursorRow, session.run.cursorCol);
  local.ShowCursor(true);
}

void DrawCallerData() {
  BeginBar();
  LocalConsole& local = Local();

  std::string caller = "(" + session.bbs.connectSpeedText;
  if (session.bbs.localMode == 0 && session.bbs.errorCorrecting != 0) caller += "E";
  caller += ") " + session.bbs.userName;
  PrintAt(kBarTop, local.model().CursorCol(), caller);

  const std::string program = session.game.programName + session.game.programVersion;
  // Centres the name: 20 characters start at column 29. The fields printed later overwrite a name
  // that reaches column 70.
  int col = (79 - static_cast<int>(program.size())) / 2;
  if (79 < static_cast<int>(program.size())) col = 1;
  // A long caller text pushes the program name along instead of being overwritten.
  const int next = local.model().CursorCol();
  if (next > col) col = next + 1;
  // PrintAt would pull a column past 80 back to 80 and leave a stray character there.
  if (col <= kCols) PrintAt(kBarTop, col, program);

  PrintMinutes(kBarTop, session.bbs.minutesUsed);
  if (PcboardKind()) {
    local.SetColour(kFlagFg, kBarBg);
    PrintAt(kBarTop, 74, session.bbs.sysopFlagText);
    local.SetColour(kBarFg, kBarBg);
  }
  PrintAt(kBarTop, 75, session.bbs.logonTimeText);

  PrintAt(kBarBottom, 1, session.bbs.ansiDetected == -1 ? "G" : "A");
  PrintAt(kBarBottom, 3, "(" + session.bbs.lastCallDate + ")  ");
  PrintAt(kBarBottom, 15, "Sec(0)=" + std::to_string(session.bbs.securityLevel));
  PrintAt(kBarBottom, 27,
          "Times On=" + TimesOnText(session.bbs.timesOn) +
              "  Up:Dn=" + std::to_string(session.bbs.totalUploads) + ":" +
              std::to_string(session.bbs.totalDownloads));
  PrintAt(kBarBottom, 60, "HOME=Help");
  PrintMinutes(kBarBottom, session.bbs.minutesLeft);
  PrintAt(kBarBottom, 75, TimeText().substr(0, 5));
  EndBar();
}

void DrawKeyHelp() {
  BeginBar();
  const HelpLabels& labels = PcboardKind() ? kPcboardHelp : kOtherHelp;
  std::string arrows(labels.lead);
  arrows += '\x18';
  arrows += labels.up;
  arrows += '\x19';
  arrows += labels.down;
  arrows += '\x1a';
  arrows += labels.right;
  arrows += '\x1b';
  arrows += labels.left;
  Local().SetCursor(kBarTop, 3);
  // Either set of labels makes 77 characters, so from column 3 it ends at 79. The 79 characters of
  // kToggleHelp then cannot fit and start at column 1 of row 25, where the marks expect them.
  PrintFlowing(arrows);
  PrintFlowing(kToggleHelp);
  // These flags count as on only at -1; any other value, 1 included, shows N.
  const auto mark = [](int on) { return on == -1 ? "Y" : "N"; };
  PrintAt(kBarBottom, kPrinterMarkCol, mark(session.bbs.printerOn));
  PrintAt(kBarBottom, kPageMarkCol, mark(session.bbs.pageBellOn));
  PrintAt(kBarBottom, kAlarmMarkCol, mark(session.bbs.callerAlarmOn));
  EndBar();
}

// Holds an outsized count at the limit instead of letting it wrap: 40000 gives 32767.
std::int16_t ToInt16(int value) {
  return static_cast<std::int16_t>(std::clamp(value, -32768, 32767));
}

}  // namespace

void DoorComputeTimes() {
  const TimeOfDay now = Plat().clock().Now();
  int nowMinute = now.hour * 60 + now.minute;
  // Past midnight the clock is below the start minute: started at 1430 and now 10 gives 1450, so
  // 20 minutes in the door.
  if (nowMinute < session.startup.doorStartMinute) nowMinute += kMinutesPerDay;
  const int inDoor = nowMinute - session.startup.doorStartMinute;
  int used = nowMinute - session.bbs.logonMinute;
  // Covers a logon before midnight with a door start after it: logon 1380, now 10 gives -1370,
  // then 70.
  if (used < 0) used += kMinutesPerDay;
  const int left = session.bbs.minutesLeftAtStart - session.bbs.timeAdjust - inDoor;

  session.bbs.nowMinute = ToInt16(nowMinute);
  session.bbs.minutesInDoor = ToInt16(inDoor);
  session.bbs.minutesUsed = ToInt16(used);
  session.bbs.minutesLeft = ToInt16(left > 0 ? left : 0);
}

int DoorStatusLine() {
  DoorComputeTimes();
  if (session.bbs.displayOn == -1) DrawCallerData();
  // A redraw replaces the key help, so the next DoorStatusHelp shows it again.
  session.run.statusHelpShown = 0;
  return session.bbs.minutesLeft;
}

void DoorStatusHelp() {
  if (session.run.statusHelpShown == 0) {
    session.run.statusHelpShown = 1;
    // With the display off the flag still flips, though nothing is drawn.
    if (session.bbs.displayOn == -1) DrawKeyHelp();
  } else {
    session.run.statusHelpShown = 0;
    if (session.bbs.displayOn == -1) DoorStatusLine();
  }
}

}  // namespace ct
