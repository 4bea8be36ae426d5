// The one record of a door run: the caller, the line, the times and the runtime's working state.
#pragma once

#include <cstdint>
#include <string>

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
// 1/0 for local, sysop, FOSSIL) because they are written back as numbers.
struct DoorSession {
  std::int16_t userInfoNumber11 = 0;
  std::string aliasName;
  std::int32_t downloadBytesAllowed = 0;
  std::string callInfoText32;
  std::string sfAnsiText;
  std::string doorSysText39;
  std::int16_t userInfoNumber13 = 0;
  std::string connectSpeedText;
  std::string portSpeedText;
  std::string baudLineText;
  std::int16_t defaultColour = 0;
  std::string sfText9;
  std::string bbsName;
  std::string dropBbsName;
  std::string birthDate;
  std::int16_t callerAlarmOn = 0;
  std::string nodeChatText;
  std::string city;
  std::string userInfoText9;
  std::int16_t commPort = 0;
  std::string conferencesText;
  std::string callInfoText28;
  std::int32_t dailyDownloadKLimit = 0;
  std::int32_t usersSysNumberA = 0;
  std::string callInfoText27;
  std::int16_t usersSysByteA = 0;
  std::int16_t displayOn = 0;
  std::int32_t sfNumber25 = 0;
  std::int32_t filesDownloadedToday = 0;
  std::int32_t userInfoNumber17 = 0;
  std::int32_t userInfoNumber18 = 0;
  std::string userInfoText16;
  std::string callInfoText36;
  std::int16_t doorsOpened = 0;
  std::string dorInfoText13;
  std::int32_t totalDownloads = 0;
  std::int16_t errorCorrecting = 0;
  std::string callInfoText10;
  std::string eventTimeText;
  std::string conferenceText;
  std::string expertModeText;
  std::string expirationDate;
  std::int32_t sfNumber16 = 0;
  std::string firstName;
  std::int16_t useFossil = 0;
  std::string sfText18;
  std::int16_t ansiDetected = 0;
  std::string homePhone;
  std::int16_t irq = 0;
  std::string languageText;
  std::int16_t userInfoNumber10 = 0;
  std::string sfText23;
  std::string sfText22;
  std::string callInfoText24;
  std::string lastCallDate;
  std::string lastCallText;
  std::string lastScanDate;
  std::int32_t securityLevel = 0;
  std::int16_t localMode = 0;
  std::string logonTimeText;
  std::int16_t logonMinute = 0;
  std::int32_t sfNumber15 = 0;
  std::string logonStampText;
  std::string sfText20;
  std::int32_t dailyFilesLimit = 0;
  std::int16_t timeCredits = 0;
  std::string connectText;
  std::int16_t graphicsOn = 0;
  std::int32_t messagesLeft = 0;
  std::int32_t usersSysNumberD = 0;
  std::string userName;
  std::string recordLockingText;
  std::int16_t carrierLost = 0;
  std::int16_t nodeNumber = 0;
  std::string sfText19;
  std::int16_t pageBellOn = 0;
  std::int16_t pageLength = 0;
  std::string configFileName;
  std::int16_t dataBits = 0;
  std::string password;
  std::string genDirPath;
  std::string mainDirPath;
  std::string pcboardDatPath;
  std::int16_t usersSysVersion = 0;
  std::int16_t printerOn = 0;
  std::string programName;
  std::string defaultProtocol;
  std::string lastInput;
  std::string tribbsText15;
  std::string userInfoText12;
  std::int32_t sfNumber8 = 0;
  std::string dropFilePath;
  std::int16_t isSysop = 0;
  std::string sysopFirstName;
  std::string sysopFlagText;
  std::string sysopLastName;
  std::string sysopName;
  std::string sfText17;
  DropFileKind dropFileKind = DropFileKind::None;
  std::int16_t timeAllowed = 0;
  std::string lastCallTimeText;
  std::int16_t minutesLeft = 0;
  std::int16_t nowMinute = 0;
  std::string callInfoText34;
  std::int16_t idleTimeoutSecs = 0;
  std::int16_t timesOn = 0;
  std::int16_t minutesUsed = 0;
  std::int32_t callInfoNumber16 = 0;
  std::int32_t dailyDownloadK = 0;
  std::int32_t downloadKTotal = 0;
  std::int32_t uploadKTotal = 0;
  std::int32_t usersSysNumberE = 0;
  std::int32_t usersSysNumberF = 0;
  std::int32_t totalUploads = 0;
  std::string commentText;
  std::int16_t userRecordNumber = 0;
  std::string usersFilePath;
  std::string programVersion;
  std::string dataPhone;
  std::int16_t elapsedTimeOn = 0;
  std::int16_t statusHelpShown = 0;
  std::string commPortText;
  std::string doorSysSpeedText;
  std::string crlfText;
  std::int16_t keyCode = 0;
  std::int16_t minutesInDoor = 0;
  std::string escText;
  std::string graphicsText;
  std::int32_t lastActivitySecs = 0;
  std::int16_t minutesLeftAtStart = 0;
  std::string lastName;
  std::int16_t doorStartMinute = 0;
  std::string secondsLeftText;
  std::string spaceText;
  std::int16_t portStatus = 0;
  std::int16_t timeAdjust = 0;
  std::string dropSysopFirstName;
  std::string dropSysopLastName;
  std::string dropSysopName;
  std::int16_t cursorRow = 0;
  std::int16_t cursorCol = 0;
  std::int16_t chatActive = 0;
  std::int16_t skipInputNewLine = 0;
  std::string commandLine;
  // TRIBBS.SYS lines after the 18 the door reads, kept whole (each ended by CR LF) so
  // that the write-back hands them back to the BBS.
  std::string tribbsExtraLines;
  // The board's own shorter layout was read and is written back (1/0): Icy Board's DOOR.SYS
  // without the DTE-speed line 5, its TRIBBS.SYS without the birth-date line 10 (with the
  // alias as line 18).
  std::int16_t doorSysWithoutLine5 = 0;
  std::int16_t tribbsWithoutBirthDate = 0;
  // DOOR32.SYS: line 1 (0 local or standard streams, 1 serial, 2 socket) and line 2, the
  // descriptor the BBS says the caller is on (-1: none given).
  std::int16_t callerCommType = 0;
  std::int32_t callerHandle = -1;
  // How the caller's side of the line speaks (1/0): raw telnet may come through (the line
  // is a socket), and the caller's terminal is UTF-8 rather than CP437.
  std::int16_t callerTelnet = 0;
  std::int16_t callerUtf8 = 0;
};

// The one instance every subsystem reads and assigns directly.
extern DoorSession session;

// Starts a fresh record (a new run; tests call it between visits).
void ResetSession();

}  // namespace ct
