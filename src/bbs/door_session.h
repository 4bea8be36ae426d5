// The one record of a door run: the caller, the line, the times and the runtime's working state.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "bbs/pcboard.h"
#include "platform/caller_codec.h"
#include "platform/caller_escapes.h"
#include "platform/screen_model.h"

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

// Fields keep the names the drop-file formats are documented with; flags use the
// BBS conventions (-1/0 for display, printer, page bell, alarm, graphics, ANSI;
// 1/0 for local, sysop, FOSSIL) because they are written back as numbers. The fields stand
// in groups, each headed by the room that writes it; every room may read any of them.
struct DoorSession {
  // The game: set before start-up, printed by the status bar and the exit.
  std::string programName;
  std::string programVersion;

  // Door start-up: the command line, the door configuration file and the constants.
  std::string commandLine;
  std::string configFileName;
  std::string dropFilePath;
  std::string bbsName;
  std::string sysopFirstName;
  std::string sysopLastName;
  std::string sysopName;
  std::int16_t useFossil = 0;
  std::int16_t irq = 0;
  std::string crlfText;
  std::string escText;
  std::string spaceText;
  std::int16_t doorStartMinute = 0;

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
  std::int16_t portStatus = 0;
  std::int16_t graphicsOn = 0;
  std::int16_t ansiDetected = 0;
  // DOOR32.SYS: line 1 (0 local or standard streams, 1 serial, 2 socket) and line 2, the
  // descriptor the BBS says the caller is on (-1: none given).
  std::int16_t callerCommType = 0;
  std::int32_t callerHandle = -1;
  // How the caller's side of the line speaks (1/0): raw telnet may come through (the line
  // is a socket), and the caller's terminal is UTF-8 rather than CP437.
  std::int16_t callerTelnet = 0;
  std::int16_t callerUtf8 = 0;
  // The line through that coding, kept by the port operations: its telnet and UTF-8 state.
  CallerCodecLine callerCodec;

  // Drop-file pass-through: the readers (bbs) keep what the door does not use for the write-back.
  std::string doorSysSpeedText;
  std::int16_t dataBits = 0;
  std::string baudLineText;
  std::string graphicsText;
  std::string conferenceText;
  std::string conferencesText;
  std::string nodeChatText;
  std::string languageText;
  std::string eventTimeText;
  std::string recordLockingText;
  std::int16_t defaultColour = 0;
  std::int16_t timeCredits = 0;
  std::int32_t dailyFilesLimit = 0;
  std::int16_t doorsOpened = 0;
  std::string secondsLeftText;
  std::string lastCallTimeText;
  std::string mainDirPath;
  std::string genDirPath;
  std::string dropBbsName;
  std::string dropSysopName;
  std::string dropSysopFirstName;
  std::string dropSysopLastName;
  std::string connectText;
  std::string lastCallText;
  std::string logonStampText;
  std::string pcboardDatPath;
  std::string usersFilePath;
  std::int16_t usersSysVersion = 0;
  std::int16_t usersSysByteA = 0;
  std::int32_t usersSysNumberA = 0;
  std::int32_t usersSysNumberD = 0;
  std::int32_t usersSysNumberE = 0;
  std::int32_t usersSysNumberF = 0;
  std::string doorSysText39;
  std::string userInfoText9;
  std::int16_t userInfoNumber10 = 0;
  std::int16_t userInfoNumber11 = 0;
  std::string userInfoText12;
  std::int16_t userInfoNumber13 = 0;
  std::string userInfoText16;
  std::int32_t userInfoNumber17 = 0;
  std::int32_t userInfoNumber18 = 0;
  std::string callInfoText10;
  std::int32_t callInfoNumber16 = 0;
  std::string callInfoText24;
  std::string callInfoText27;
  std::string callInfoText28;
  std::string callInfoText32;
  std::string callInfoText34;
  std::string callInfoText36;
  std::string dorInfoText13;
  std::int32_t sfNumber8 = 0;
  std::string sfText9;
  std::string sfAnsiText;
  std::int32_t sfNumber15 = 0;
  std::int32_t sfNumber16 = 0;
  std::string sfText17;
  std::string sfText18;
  std::string sfText19;
  std::string sfText20;
  std::string sfText22;
  std::string sfText23;
  std::int32_t sfNumber25 = 0;
  std::string tribbsText15;
  // TRIBBS.SYS lines after the 18 the door reads, kept whole (each ended by CR LF) so
  // that the write-back hands them back to the BBS.
  std::string tribbsExtraLines;
  // The board's own shorter layout was read and is written back (1/0): Icy Board's DOOR.SYS
  // without the DTE-speed line 5, its TRIBBS.SYS without the birth-date line 10 (with the
  // alias as line 18).
  std::int16_t doorSysWithoutLine5 = 0;
  std::int16_t tribbsWithoutBirthDate = 0;
  // The PCBoard binary records as read, for the write-back to replace its fields in.
  PcboardRecords pcboardRecords;

  // The sysop's toggles: filled by the readers (bbs), changed by the sysop keys (door).
  std::int16_t displayOn = 0;
  std::int16_t printerOn = 0;
  std::int16_t pageBellOn = 0;
  std::int16_t callerAlarmOn = 0;
  std::string sysopFlagText;

  // The session times: the time guard (door); timeAdjust also the sysop keys and chat.
  std::int16_t nowMinute = 0;
  std::int16_t minutesInDoor = 0;
  std::int16_t minutesUsed = 0;
  std::int16_t minutesLeft = 0;
  std::int16_t timeAdjust = 0;

  // The runtime's working fields: the door runtime.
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
  // The caller's terminal ends a line with CR, CR NUL or CR LF: the LF of a pair is no second
  // key. Kept across inputs, since the pair may be split between two of them.
  bool remoteCrSeen = false;
  // A cursor or function key's escape sequence the caller has sent part of.
  CallerEscapes callerEscapes;
  // What the caller is shown while the local display is off, so that a chat or a shell can
  // give the caller the screen back afterwards; rows 1-23 scroll, as on the door's screen.
  ScreenModel hiddenScreen = ScreenModel::WithScrollRegion(1, 23);
  // When a wait on a held line last refreshed the status bar (monotonic milliseconds).
  std::int64_t heldStatusMs = 0;
  // The sysop's keys taken while a send was held, in order: DoorInput serves them first.
  std::deque<std::string> heldSysopKeys;
};

// The one instance every subsystem reads and assigns directly.
extern DoorSession session;

// Starts a fresh record and clears the carrier notification: the session's part of a new
// run (the game's ResetRun does the whole run).
void ResetSession();

}  // namespace ct
