// DOOR.SYS and USERINFO.DAT: line tables and the few lines that need more than a conversion.
#include "bbs/door_sys.h"

#include "bbs/door_session.h"
#include "bbs/drop_fields.h"
#include "bbs/drop_lines.h"

namespace ct {

namespace {

using drop::Int16;
using drop::Int32;
using drop::LineRule;
using drop::Text;
using drop::YesFlag;
using S = DoorSession;

constexpr int kDoorSysLines = 52;
constexpr int kUserInfoLines = 19;

void DoorSysPort(const std::string& text, int place) {
  session.commPortText = UpperAscii(text) == "LOCAL" ? "COM0:" : text;
  session.commPort = drop::PortNumberOf(session.commPortText, place);
}

void DoorSysSpeed(const std::string& text, int) {
  session.doorSysSpeedText = text;
  session.connectSpeedText = text;
}

// Month and day from characters 1-2 and 4-5, the year from the last two.
void DoorSysLastCall(const std::string& text, int) {
  if (auto date = ShortDateText(text)) {
    session.lastCallDate = *date;
    return;
  }
  const std::string_view t(text);
  session.lastCallDate = std::string(t.substr(0, 2)) + "-" +
                         std::string(t.substr(t.size() < 3 ? t.size() : 3, 2)) + "-" +
                         std::string(t.substr(t.size() < 2 ? 0 : t.size() - 2));
}

void DoorSysGraphics(const std::string& text, int) {
  session.graphicsText = UpperAscii(text);
  session.graphicsOn =
      session.graphicsText == "GR" || session.graphicsText == "RIP" ? std::int16_t{-1} : 0;
}

void RecordNumber(const std::string& text, int place) {
  session.userRecordNumber = ToInt16(NumericValue(text), place);
  session.isSysop = session.userRecordNumber == 1 ? 1 : 0;
}

void DoorSysLogonTime(const std::string& text, int) {
  session.logonTimeText = text;
  session.logonMinute = ClockTextMinutes(text);
}

constexpr LineRule kDoorSys[] = {
    {1, DoorSysPort},
    {2, DoorSysSpeed},
    {3, Int16<&S::dataBits>},
    {4, Int16<&S::nodeNumber>},
    {5, Text<&S::portSpeedText>},
    {6, YesFlag<&S::displayOn, -1>},
    {7, YesFlag<&S::printerOn, -1>},
    {8, YesFlag<&S::pageBellOn, -1>},
    {9, YesFlag<&S::callerAlarmOn, -1>},
    {10, Text<&S::userName>},
    {11, Text<&S::city>},
    {12, Text<&S::homePhone>},
    {13, Text<&S::dataPhone>},
    {14, Text<&S::password>},
    {15, Int32<&S::securityLevel>},
    {16, Int16<&S::timesOn>},
    {17, DoorSysLastCall},
    {18, Text<&S::secondsLeftText>},
    {19, Int16<&S::minutesLeftAtStart>},
    {20, DoorSysGraphics},
    {21, Int16<&S::pageLength>},
    {22, Text<&S::expertModeText>},
    {23, Text<&S::conferencesText>},
    {24, Text<&S::conferenceText>},
    {25, Text<&S::expirationDate>},
    {26, RecordNumber},
    {27, Text<&S::defaultProtocol>},
    {28, Int32<&S::totalUploads>},
    {29, Int32<&S::totalDownloads>},
    {30, Int32<&S::dailyDownloadK>},
    {31, Int32<&S::dailyDownloadKLimit>},
    {32, Text<&S::birthDate>},
    {33, Text<&S::mainDirPath>},
    {34, Text<&S::genDirPath>},
    {35, Text<&S::dropSysopName>},
    {36, Text<&S::aliasName>},
    {37, Text<&S::eventTimeText>},
    {38, YesFlag<&S::errorCorrecting, 1>},
    {39, Text<&S::doorSysText39>},
    {40, Text<&S::recordLockingText>},
    {41, Int16<&S::defaultColour>},
    {42, Int16<&S::timeCredits>},
    {43, Text<&S::lastScanDate>},
    {44, DoorSysLogonTime},
    {45, Text<&S::lastCallTimeText>},
    {46, Int32<&S::dailyFilesLimit>},
    {47, Int32<&S::filesDownloadedToday>},
    {48, Int32<&S::uploadKTotal>},
    {49, Int32<&S::downloadKTotal>},
    {50, Text<&S::commentText>},
    {51, Int16<&S::doorsOpened>},
    {52, Int32<&S::messagesLeft>},
};

constexpr LineRule kUserInfo[] = {
    {1, Text<&S::userName>},
    {2, Text<&S::connectSpeedText>},
    {3, Text<&S::callInfoText27>},
    {4, Text<&S::doorSysText39>},
    {5, YesFlag<&S::errorCorrecting, 1>},
    {6, drop::LogonStamp},
    {7, Text<&S::callInfoText10>},
    {8, Int16<&S::minutesLeftAtStart>},
    {9, Text<&S::userInfoText9>},
    {10, Int16<&S::userInfoNumber10>},
    {11, Int16<&S::userInfoNumber11>},
    {12, Text<&S::userInfoText12>},
    {13, Int16<&S::userInfoNumber13>},
    {14, Text<&S::callInfoText36>},
    {15, Text<&S::aliasName>},
    {16, Text<&S::userInfoText16>},
    {17, Int32<&S::userInfoNumber17>},
    {18, Int32<&S::userInfoNumber18>},
    {19, Text<&S::lastScanDate>},
};

// Icy Board leaves out the DTE-speed line 5: 51 lines, a Y/N display flag where the speed
// belongs. Read with that line put back empty, so that every later line is where the
// format has it.
bool WithoutLine5(const std::vector<std::string>& lines, int present) {
  return present == kDoorSysLines - 1 && (lines[4] == "Y" || lines[4] == "N");
}

}  // namespace

void ReadDoorSys() {
  session.dropFileKind = DropFileKind::DoorSys;
  CheckDropFile(place::kDoorSys);
  int present = 0;
  auto lines = ReadDropLines(session.dropFilePath, kDoorSysLines, true, place::kDoorSys, present);
  session.doorSysWithoutLine5 = WithoutLine5(lines, present) ? 1 : 0;
  if (session.doorSysWithoutLine5 == 1) {
    lines.insert(lines.begin() + 4, std::string());
    lines.pop_back();
  }
  drop::ApplyLines(lines, kDoorSys, place::kDoorSys);
  // An unusable port means the BBS started the door for its own console.
  if (drop::PortOutOfRange(session.commPort)) {
    session.commPort = 0;
    session.localMode = 1;
    session.connectSpeedText = "LOCAL";
  }
  if (session.logonTimeText.empty()) drop::LogonTimeFromClock();
}

void ReadUserInfoDat() {
  session.dropFileKind = DropFileKind::UserInfoDat;
  CheckDropFile(place::kUserInfoDat);
  const auto lines = ReadDropLines(session.dropFilePath, kUserInfoLines, true, place::kUserInfoDat);
  drop::ApplyLines(lines, kUserInfo, place::kUserInfoDat);
}

}  // namespace ct
