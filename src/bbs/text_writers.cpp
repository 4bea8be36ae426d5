// The text drop files written back from the session: one table of lines per format, every
// line ended by CR LF, the whole file replaced in one step.
#include "bbs/text_writers.h"

#include <cstddef>
#include <span>
#include <string>

#include "bbs/door_session.h"
#include "bbs/drop_file_io.h"
#include "bbs/drop_lines.h"

namespace ct {

namespace {

using S = DoorSession;

// Fault locations of the writers: 800 and the kind's number.
constexpr int kPlaceBase = 800;

// One entry of a format's table: a line number and a function that takes no argument and returns
// that line's text from the session at the moment of writing. WriteLines calls the functions in
// table order and adds the line ends, so they return text without CR LF. The number does not place
// a line; it serves the order check and the choice of a line to leave out.
struct LineOut {
  int line;  // 1-based
  std::string (*text)();
};

// The common forms of a line, as table entries.
template <std::string DoorSession::*Member>
std::string Text() {
  return session.*Member;
}

// Trims only what is written; the session field keeps its blanks.
template <std::string DoorSession::*Member>
std::string Trimmed() {
  return TrimBlanks(session.*Member);
}

// Trailing blanks stay, and a text made of blanks alone becomes an empty line.
template <std::string DoorSession::*Member>
std::string LeadingBlanksRemoved() {
  const std::string& text = session.*Member;
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

// The plain decimal form, with no blank in front: 30 gives "30", where SignedNumber gives " 30".
template <auto Member>
std::string Number() {
  return std::to_string(session.*Member);
}

// A number with a sign position: a blank in front when it is not negative.
template <auto Member>
std::string SignedNumber() {
  const auto value = session.*Member;
  return (value < 0 ? "" : " ") + std::to_string(value);
}

// Only exactly -1 counts as yes; a flag stored as 1 would be written as "N". Use YesWhenSet for
// fields that can hold either value.
template <auto Member>
std::string YesWhenMinusOne() {
  return session.*Member == -1 ? "Y" : "N";
}

// Any value but zero is yes. errorCorrecting needs this, since the SFDOORS.DAT reader stores 1 and
// the TRIBBS.SYS reader -1.
template <auto Member>
std::string YesWhenSet() {
  return session.*Member != 0 ? "Y" : "N";
}

// Undoes the readers' change of a zero speed to LOCAL, so the file gets its "0" back. The
// comparison is exact, including case.
template <std::string DoorSession::*Member>
std::string ZeroWhenLocal() {
  return session.*Member == "LOCAL" ? "0" : session.*Member;
}

// SFDOORS.DAT spells this flag as a word, where the other tables here use "Y" and "N".
std::string TrueWhenErrorCorrecting() {
  return session.errorCorrecting != 0 ? "TRUE" : "FALSE";
}

struct SpeedCode {
  const char* speed;
  const char* code;
};
// The codes do not follow the order of the speeds, so they cannot be worked out from a position:
// 2400 is "0" but 300 is "1".
constexpr SpeedCode kCallInfoSpeedCodes[] = {
    {"2400", "0"}, {"300", "1"}, {"1200", "2"}, {"9600", "3"}, {"19200", "4"}, {"LOCAL", "5"},
};

std::string CallInfoSpeedCode() {
  for (const SpeedCode& entry : kCallInfoSpeedCodes) {
    if (session.connectSpeedText == entry.speed) return entry.code;
  }
  // A speed without a code is written as it stands, so "14400" goes out as "14400".
  return session.connectSpeedText;
}

std::string DorInfoPort() {
  // A local session is written as port COM0, whatever commPortText holds.
  return session.localMode == 1 ? "COM0" : session.commPortText;
}

constexpr LineOut kDoorSys[] = {
    {1, Text<&S::commPortText>},
    {2, Text<&S::doorSysSpeedText>},
    {3, Number<&S::dataBits>},
    {4, Number<&S::nodeNumber>},
    {5, Text<&S::portSpeedText>},
    {6, YesWhenMinusOne<&S::displayOn>},
    {7, YesWhenMinusOne<&S::printerOn>},
    {8, YesWhenMinusOne<&S::pageBellOn>},
    {9, YesWhenMinusOne<&S::callerAlarmOn>},
    {10, Text<&S::userName>},
    {11, Text<&S::city>},
    {12, Text<&S::homePhone>},
    {13, Text<&S::dataPhone>},
    {14, Text<&S::password>},
    {15, Number<&S::securityLevel>},
    {16, Number<&S::timesOn>},
    {17, Text<&S::lastCallDate>},
    {18, Text<&S::secondsLeftText>},
    {19, Number<&S::minutesLeft>},
    {20, Text<&S::graphicsText>},
    {21, Number<&S::pageLength>},
    {22, Text<&S::expertModeText>},
    {23, Text<&S::conferencesText>},
    {24, LeadingBlanksRemoved<&S::conferenceText>},
    {25, Text<&S::expirationDate>},
    {26, Number<&S::userRecordNumber>},
    {27, Text<&S::defaultProtocol>},
    {28, Number<&S::totalUploads>},
    {29, Number<&S::totalDownloads>},
    {30, Number<&S::dailyDownloadK>},
    {31, Number<&S::dailyDownloadKLimit>},
    {32, Text<&S::birthDate>},
    {33, Text<&S::mainDirPath>},
    {34, Text<&S::genDirPath>},
    {35, Text<&S::dropSysopName>},
    {36, Text<&S::aliasName>},
    {37, Text<&S::eventTimeText>},
    {38, YesWhenSet<&S::errorCorrecting>},
    {39, Text<&S::doorSysText39>},
    {40, Text<&S::recordLockingText>},
    {41, Number<&S::defaultColour>},
    {42, Number<&S::timeCredits>},
    {43, Text<&S::lastScanDate>},
    {44, Text<&S::logonTimeText>},
    {45, Text<&S::lastCallTimeText>},
    {46, Number<&S::dailyFilesLimit>},
    {47, Number<&S::filesDownloadedToday>},
    {48, Number<&S::uploadKTotal>},
    {49, Number<&S::downloadKTotal>},
    {50, Text<&S::commentText>},
    {51, Number<&S::doorsOpened>},
    {52, Number<&S::messagesLeft>},
};

constexpr LineOut kCallInfo[] = {
    {1, Text<&S::userName>},
    {2, CallInfoSpeedCode},
    {3, Text<&S::city>},
    {4, Number<&S::securityLevel>},
    {5, Number<&S::minutesLeft>},
    {6, Text<&S::graphicsText>},
    {7, Text<&S::password>},
    {8, Number<&S::userRecordNumber>},
    {9, Number<&S::minutesUsed>},
    {10, Text<&S::callInfoText10>},
    {11, Text<&S::logonStampText>},
    {12, Text<&S::conferencesText>},
    {13, Number<&S::filesDownloadedToday>},
    {14, Number<&S::dailyDownloadKLimit>},
    {15, Number<&S::dailyDownloadK>},
    {16, Number<&S::callInfoNumber16>},
    {17, Text<&S::homePhone>},
    {18, Text<&S::lastCallText>},
    {19, Text<&S::expertModeText>},
    {20, Text<&S::defaultProtocol>},
    {21, Text<&S::lastScanDate>},
    {22, Number<&S::timesOn>},
    {23, Number<&S::pageLength>},
    {24, Text<&S::callInfoText24>},
    {25, Number<&S::totalUploads>},
    {26, Number<&S::totalDownloads>},
    {27, Text<&S::callInfoText27>},
    {28, Text<&S::callInfoText28>},
    {29, Text<&S::commPortText>},
    {30, Text<&S::birthDate>},
    {31, Text<&S::portSpeedText>},
    {32, Text<&S::callInfoText32>},
    {33, Text<&S::connectText>},
    {34, Text<&S::callInfoText34>},
    {35, Number<&S::nodeNumber>},
    {36, Text<&S::callInfoText36>},
};

constexpr LineOut kDorInfo[] = {
    {1, Trimmed<&S::dropBbsName>},
    {2, Text<&S::dropSysopFirstName>},
    {3, Text<&S::dropSysopLastName>},
    {4, DorInfoPort},
    {5, Text<&S::baudLineText>},
    {6, Text<&S::recordLockingText>},
    {7, Text<&S::firstName>},
    {8, Text<&S::lastName>},
    {9, Text<&S::city>},
    {10, Text<&S::graphicsText>},
    {11, SignedNumber<&S::securityLevel>},
    {12, SignedNumber<&S::minutesLeft>},
    {13, Text<&S::dorInfoText13>},
};

constexpr LineOut kSfDoors[] = {
    {1, Number<&S::userRecordNumber>},
    {2, Text<&S::userName>},
    {3, Text<&S::password>},
    {4, Text<&S::firstName>},
    {5, ZeroWhenLocal<&S::connectSpeedText>},
    {6, Number<&S::commPort>},
    {7, Number<&S::minutesLeft>},
    {8, Number<&S::sfNumber8>},
    {9, Text<&S::sfText9>},
    {10, Text<&S::sfAnsiText>},
    {11, Number<&S::securityLevel>},
    {12, Number<&S::totalUploads>},
    {13, Number<&S::totalDownloads>},
    {14, Number<&S::timeAllowed>},
    {15, Number<&S::sfNumber15>},
    {16, Number<&S::sfNumber16>},
    {17, Text<&S::sfText17>},
    {18, Text<&S::sfText18>},
    {19, Text<&S::sfText19>},
    {20, Text<&S::sfText20>},
    {21, TrueWhenErrorCorrecting},
    {22, Text<&S::sfText22>},
    {23, Text<&S::sfText23>},
    {24, Number<&S::nodeNumber>},
    {25, Number<&S::sfNumber25>},
    {26, Number<&S::filesDownloadedToday>},
    {27, Number<&S::dailyDownloadKLimit>},
    {28, Number<&S::dailyDownloadK>},
    {29, Number<&S::uploadKTotal>},
    {30, Number<&S::downloadKTotal>},
    {31, Text<&S::homePhone>},
    {32, Text<&S::city>},
    {33, Text<&S::dorInfoText13>},
};

// Several lines share fields with CALLINFO.BBS and DOOR.SYS, such as callInfoText27 and
// doorSysText39, so a change to one of those fields affects more than one format.
constexpr LineOut kUserInfo[] = {
    {1, Text<&S::userName>},
    {2, Text<&S::connectSpeedText>},
    {3, Text<&S::callInfoText27>},
    {4, Text<&S::doorSysText39>},
    {5, YesWhenSet<&S::errorCorrecting>},
    {6, Text<&S::logonStampText>},
    {7, Text<&S::callInfoText10>},
    {8, Number<&S::minutesLeft>},
    {9, Text<&S::userInfoText9>},
    {10, Number<&S::userInfoNumber10>},
    {11, Number<&S::userInfoNumber11>},
    {12, Text<&S::userInfoText12>},
    {13, Number<&S::userInfoNumber13>},
    {14, Text<&S::callInfoText36>},
    {15, Text<&S::aliasName>},
    {16, Text<&S::userInfoText16>},
    {17, Number<&S::userInfoNumber17>},
    {18, Number<&S::userInfoNumber18>},
    {19, Trimmed<&S::lastScanDate>},
};

constexpr LineOut kTriBbs[] = {
    {1, Number<&S::userRecordNumber>},
    {2, Text<&S::userName>},
    {3, Text<&S::password>},
    {4, Number<&S::securityLevel>},
    {5, Text<&S::expertModeText>},
    {6, YesWhenMinusOne<&S::ansiDetected>},
    {7, Number<&S::minutesLeft>},
    {8, Text<&S::homePhone>},
    {9, Text<&S::city>},
    {10, Text<&S::birthDate>},
    {11, Number<&S::nodeNumber>},
    {12, Number<&S::commPort>},
    {13, ZeroWhenLocal<&S::connectSpeedText>},
    {14, ZeroWhenLocal<&S::portSpeedText>},
    {15, Text<&S::tribbsText15>},
    {16, YesWhenSet<&S::errorCorrecting>},
    {17, Text<&S::dropBbsName>},
    {18, Text<&S::sysopName>},
};

// Each table lists its lines once, in order, from line 1.
consteval bool NumberedInOrder(std::span<const LineOut> table) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    // The number must be the index plus one: a table that goes 1, 3 fails at index 1, where 2 is
    // expected.
    if (table[i].line != static_cast<int>(i) + 1) return false;
  }
  return true;
}
// Checked when compiling, because WriteLines takes lines by position but leaves one out by number;
// the two must agree. A gap, a repeat or a swapped pair stops the build.
static_assert(NumberedInOrder(kDoorSys) && NumberedInOrder(kCallInfo) &&
              NumberedInOrder(kDorInfo) && NumberedInOrder(kSfDoors) &&
              NumberedInOrder(kUserInfo) && NumberedInOrder(kTriBbs));

// The first `count` lines of the table replace the drop file that was read, but for the
// one line a board's own layout leaves out (0: none).
void WriteLines(std::span<const LineOut> table, std::size_t count, DropFileKind kind,
                const std::string& tail = "", int leftOut = 0) {
  std::string content;
  for (const LineOut& line : table.first(count)) {
    // Line numbers start at 1, so a leftOut of 0 matches none.
    if (line.line == leftOut) continue;
    content += line.text();
    content += "\r\n";
  }
  // Added as it is, so a tail that is not empty must bring its own CR LF.
  content += tail;
  // The content is complete before the file is touched. The last argument gives each format its
  // own fault location.
  ReplaceFileContent(ResolveDropPath(session.dropFilePath), content,
                     kPlaceBase + static_cast<int>(kind));
}

// Lines 33 on go only with a main directory, lines 34 on only with a general one.
std::size_t DoorSysLineCount() {
  // The main directory is tested first, so a general directory without a main one still gives 32
  // lines. With both set, all 52 are counted.
  if (session.mainDirPath.empty()) return 32;
  if (session.genDirPath.empty()) return 33;
  return std::size(kDoorSys);
}

// The last line of DORINFOx.DEF and SFDOORS.DAT is written only when it has a text.
std::size_t WithOptionalLastLine(std::span<const LineOut> table) {
  // Fits only tables whose last entry is dorInfoText13: with that text empty, DORINFOx.DEF gets 12
  // lines and SFDOORS.DAT 32.
  return session.dorInfoText13.empty() ? table.size() - 1 : table.size();
}

}  // namespace

void WriteDoorSys() {
  // doorSysWithoutLine5 drops the port speed line, and those after it move up by one.
  WriteLines(kDoorSys, DoorSysLineCount(), DropFileKind::DoorSys, "",
             session.doorSysWithoutLine5 == 1 ? 5 : 0);
}

void WriteCallInfoBbs() {
  WriteLines(kCallInfo, std::size(kCallInfo), DropFileKind::CallInfoBbs);
}

void WriteDorInfoDef() {
  WriteLines(kDorInfo, WithOptionalLastLine(kDorInfo), DropFileKind::DorInfoDef);
}

void WriteSfDoorsDat() {
  WriteLines(kSfDoors, WithOptionalLastLine(kSfDoors), DropFileKind::SfDoorsDat);
}

void WriteUserInfoDat() {
  WriteLines(kUserInfo, std::size(kUserInfo), DropFileKind::UserInfoDat);
}

void WriteTriBbsSys() {
  // Icy Board's layout: no birth date, the alias after the sysop's name.
  if (session.tribbsWithoutBirthDate == 1) {
    WriteLines(kTriBbs, std::size(kTriBbs), DropFileKind::TriBbsSys,
               session.aliasName + "\r\n" + session.tribbsExtraLines, 10);
    return;
  }
  WriteLines(kTriBbs, std::size(kTriBbs), DropFileKind::TriBbsSys, session.tribbsExtraLines);
}

}  // namespace ct
