// SPDX-License-Identifier: MIT
// The one record of a door run, in groups by owner: the BBS, the game, start-up, the runtime.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "bbs/drop_pass_through.h"
#include "platform/parts.h"

namespace ct {

// Which drop file the BBS handed over; the numbers are the ones the drop-file
// readers store and the exit path dispatches on.
enum class DropFileKind : std::int16_t {
  None = 0,
  PcboardSys = 1,
  UsersSys = 2,
  DoorSys = 3,
  CallInfoBbs = 4,
  DorInfoDef = 6,
  SfDoorsDat = 7,
  UserInfoDat = 8,
  GtUserBbs = 9,
  TriBbsSys = 10,
  Door32Sys = 11,
};

// What the BBS said: the drop file's caller, account, line and toggles, the door
// configuration's sysop, and the session times the write-back hands back. Written at start-up
// by the drop-file parses (bbs; they fill it and only it, with their own pass-through), or by
// door start-up for a local game, the line it chooses and the door server's admitted caller.
// After start-up only the sysop's toggles (door sysop keys), the times (the time guard; chat and
// the sysop keys adjust timeAdjust), terminal detection (ansiDetected) and a lost or failed
// line (localMode) change it. The drop files' write side formats from this and the format's
// own pass-through alone.
struct BbsSaid {
  // The sysop as the door configuration names him (TRIBBS.SYS names him itself).
  std::string sysopFirstName;
  std::string sysopLastName;
  std::string sysopName;
  // The caller is on a stream the BBS hands over (FOSSIL-like mode), 1/0: /FD, SOCKET=,
  // CONNECT= or DOOR32.SYS.
  std::int16_t useFossil = 0;

  // The caller and the account: the drop-file readers (bbs), or door start-up for a local game.
  DropFileKind dropFileKind = DropFileKind::None;
  std::string userName;
  std::string firstName;
  std::string lastName;
  std::string aliasName;
  std::string city;
  std::string homePhone;
  std::string dataPhone;
  std::string birthDate;
  std::string password;
  std::int32_t securityLevel = 0;
  std::int16_t isSysop = 0;
  std::int16_t nodeNumber = 0;
  std::int16_t userRecordNumber = 0;
  std::int16_t timesOn = 0;
  std::string lastCallDate;
  std::string lastScanDate;
  std::string expirationDate;
  std::string logonTimeText;
  std::int16_t logonMinute = 0;
  std::int16_t minutesLeftAtStart = 0;
  std::int16_t timeAllowed = 0;
  std::int16_t elapsedTimeOn = 0;
  std::int32_t totalUploads = 0;
  std::int32_t totalDownloads = 0;
  std::int32_t uploadKTotal = 0;
  std::int32_t downloadKTotal = 0;
  std::int32_t dailyDownloadK = 0;
  std::int32_t dailyDownloadKLimit = 0;
  std::int32_t downloadBytesAllowed = 0;
  std::int32_t filesDownloadedToday = 0;
  std::int32_t messagesLeft = 0;
  std::int16_t pageLength = 0;
  std::string defaultProtocol;
  std::string expertModeText;
  std::string commentText;

  // The line and the terminal: readers, door start-up, the port open and terminal detection.
  std::string connectSpeedText;
  std::string portSpeedText;
  std::int16_t commPort = 0;
  std::string commPortText;
  std::int16_t errorCorrecting = 0;
  std::int16_t localMode = 0;
  std::int16_t graphicsOn = 0;
  std::int16_t ansiDetected = 0;
  // DOOR32.SYS: line 1 (0 local or standard streams, 1 serial, 2 socket) and line 2, the
  // descriptor the BBS says the caller is on (-1: none given).
  std::int16_t callerCommType = 0;
  std::int32_t callerHandle = -1;

  // The sysop's toggles: filled by the readers (bbs), changed by the sysop keys (door).
  std::int16_t displayOn = 0;
  std::int16_t printerOn = 0;
  std::int16_t pageBellOn = 0;
  std::int16_t callerAlarmOn = 0;
  std::string sysopFlagText;

  // The session times. minutesUsed: the minutes the caller has used of the call so far, the
  // BBS's figure, then the time guard's. The rest are the time guard's, from what the BBS said
  // and the clock (timeAdjust: the sysop's and chat's credit or debit); they stand here because
  // the write-back hands the time left and the time used today back to the BBS.
  std::int16_t minutesUsed = 0;
  std::int16_t nowMinute = 0;
  std::int16_t minutesInDoor = 0;
  std::int16_t minutesLeft = 0;
  std::int16_t timeAdjust = 0;
};

// The game's identity and its own answer: written by the game (its main flow) only.
struct GameIdentity {
  // Set before start-up, printed by the status bar and the exit.
  std::string programName;
  std::string programVersion;
  // The caller's own answer to the game's graphics question (-1: yes), asked when the BBS
  // says no colour. The BBS's answer, bbs.graphicsOn, stays as the BBS gave it, so that no exit
  // can hand the game's answer back to the BBS as its own.
  std::int16_t graphicsAnswer = 0;
};

// Door start-up's configuration and the line it made: written by door start-up (door), which
// takes the command line the game's main hands it (commandLine, set before start-up, and
// --check's own), opens the port (portStatus) and reads the drop file through the bbs room's
// readers (they move dropFilePath to a sibling file and back); the door server (door) fills the
// rlogin fields for a caller it admits before start-up.
struct StartupState {
  // The command line, the door configuration file and the constants.
  std::string commandLine;
  std::string configFileName;
  std::string dropFilePath;
  std::string bbsName;
  std::int16_t irq = 0;
  std::string crlfText;
  std::string escText;
  std::string spaceText;
  std::int16_t doorStartMinute = 0;
  // A caller of the door server (`--rlogin`), admitted before start-up (1/0): no configuration
  // or drop file; the line is raw (rlogin has no telnet), in the board's character set
  // (rloginUtf8 1: UTF-8, 0: CP437).
  std::int16_t rloginCaller = 0;
  std::int16_t rloginUtf8 = 0;

  // The line as start-up made it: how the caller's side of the line speaks (1/0): raw telnet may
  // come through (the line is a socket), and the caller's terminal is UTF-8 rather than CP437.
  std::int16_t callerTelnet = 0;
  std::int16_t callerUtf8 = 0;
  std::int16_t portStatus = 0;  // the port open's answer (6484: a FOSSIL line)
};

// The door runtime's working state: written by the door room's runtime (input, output,
// prompts, the status bar, the time guard, chat and shell, the sysop keys, the connector), and
// reset with the run or at start-up; callerInput by the port operations (bbs serial port).
struct DoorRuntime {
  std::string lastInput;
  std::int16_t keyCode = 0;
  std::int16_t cursorRow = 0;
  std::int16_t cursorCol = 0;
  std::int32_t lastActivitySecs = 0;
  std::int16_t idleTimeoutSecs = 0;
  std::int16_t statusHelpShown = 0;
  std::int16_t carrierLost = 0;
  std::int16_t chatActive = 0;
  std::int16_t skipInputNewLine = 0;
  // What the caller is shown while the local display is off, so that a chat or a shell can
  // give the caller the screen back afterwards; rows 1-23 scroll, as on the door's screen.
  ScreenModel hiddenScreen = ScreenModel::WithScrollRegion(1, 23);
  // When a wait on a held line last refreshed the status bar (monotonic milliseconds).
  std::int64_t heldStatusMs = 0;
  // The sysop's keys taken while a send was held, in order: DoorInput serves them first.
  std::deque<std::string> heldSysopKeys;
  // Everything half received of the caller's bytes on their way to keys (telnet, UTF-8,
  // escape sequences, a CR's pair), written only by the port operations and reset with the
  // run or at start-up.
  CallerInput callerInput;
};

// A check of the set-up (--check), not a visit: the game's check sets `only`; the trap and
// start-up's failures keep here the code they would log and the lines they would report (the
// trap writes them), and log, report and wait nothing.
struct SetupCheck {
  bool only = false;
  int loggedCode = 0;
  std::vector<std::string> reports;
};

// Fields keep the names the drop-file formats are documented with; flags use the
// BBS conventions (-1/0 for display, printer, page bell, alarm, graphics, ANSI;
// 1/0 for local, sysop, FOSSIL) because they are written back as numbers. Each member has one
// owner, named at its type; every room may read any of them.
struct DoorSession {
  BbsSaid bbs;
  // The drop file's pass-through, for the write-back: the readers (bbs) only.
  DropFields dropFields;
  GameIdentity game;
  StartupState startup;
  DoorRuntime run;
  SetupCheck check;
};

// The one instance every subsystem reads and assigns directly.
extern DoorSession session;

// Colour is on: the BBS says so, or the caller said yes to the game's question.
inline bool ColourInEffect() {
  return session.bbs.graphicsOn != 0 || session.game.graphicsAnswer != 0;
}

// Starts a fresh record and clears the carrier notification: the session's part of a new
// run (the game's ResetRun does the whole run).
void ResetSession();

}  // namespace ct
