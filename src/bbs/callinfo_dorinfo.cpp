// CALLINFO.BBS and DORINFOx.DEF: line tables and the node taken from the file's name.
#include "bbs/callinfo_dorinfo.h"

#include "bbs/door_session.h"
#include "bbs/drop_fields.h"
#include "bbs/drop_lines.h"

namespace ct {

namespace {

using drop::Int16;
using drop::Int32;
using drop::LineRule;
using drop::Text;
using drop::TextIfPresent;
using S = DoorSession;

constexpr int kCallInfoLines = 36;
constexpr int kDorInfoLines = 13;

// The rate codes of line 2 (any other text is kept as the BBS wrote it).
struct RateCode {
  const char* code;
  const char* speed;
};
// The codes do not rise with the speed: "0" stands for 2400 and "1" for 300.
constexpr RateCode kRateCodes[] = {
    {"0", "2400"}, {"1", "300"}, {"2", "1200"}, {"3", "9600"}, {"4", "19200"}, {"5", "LOCAL"},
};

// Like the other rules here, this writes straight into the global session. The raw text is stored
// first, so a speed outside the table, such as "38400", survives the loop unchanged.
void CallInfoRate(const std::string& text, int) {
  session.connectSpeedText = text;
  for (const RateCode& rate : kRateCodes) {
    if (text == rate.code) session.connectSpeedText = rate.speed;
  }
  if (session.connectSpeedText == "LOCAL") session.localMode = 1;
}

void CallInfoGraphics(const std::string& text, int) {
  session.graphicsText = text;
  // Graphics is on (-1) for the exact word COLOR and off (0) for any other text, the empty one
  // included.
  session.graphicsOn = text == "COLOR" ? std::int16_t{-1} : 0;
}

// The caller with user record 1 is taken as the sysop; any other number clears the flag.
void RecordNumber(const std::string& text, int place) {
  session.userRecordNumber = ToInt16(NumericValue(text), place);
  session.isSysop = session.userRecordNumber == 1 ? 1 : 0;
}

// "03/15/94 14:20": the date part with dashes.
void CallInfoLastCall(const std::string& text, int) {
  session.lastCallText = text;
  const std::string_view datePart = std::string_view(text).substr(0, text.find(' '));
  if (auto date = ShortDateText(datePart)) {
    session.lastCallDate = *date;
    return;
  }
  // Reached when ShortDateText finds no date: keeps up to eight characters and swaps slashes for
  // dashes, so the field has the same separators either way.
  std::string date = text.substr(0, 8);
  for (char& c : date) {
    if (c == '/') c = '-';
  }
  session.lastCallDate = date;
}

void CallInfoLocality(const std::string& text, int) {
  session.callInfoText28 = text;
  // Accepts the word in any case. Other texts leave speed and local mode as the earlier rules set
  // them.
  if (UpperAscii(text) == "LOCAL") {
    session.connectSpeedText = "LOCAL";
    session.localMode = 1;
  }
}

// "COM2" as the format has it, or the bare number WWIV writes ("1").
void CallInfoPort(const std::string& text, int place) {
  session.commPortText = text;
  // "1" and "12" count as bare numbers; "COM2", "123" and an empty text are left to PortNumberOf.
  const bool bare = !text.empty() && text.size() <= 2 &&
                    text.find_first_not_of("0123456789") == std::string::npos;
  session.commPort = bare ? ToInt16(NumericValue(text), place) : drop::PortNumberOf(text, place);
  // Both ways of reading the port end in this one check, so an unusable number turns the session
  // local however it was written.
  if (drop::PortOutOfRange(session.commPort)) {
    session.commPort = 0;
    session.localMode = 1;
    session.connectSpeedText = "LOCAL";
  }
}

// Lines 31 to 36 came later to the format; an older BBS leaves them out.
void CallInfoDefaultNode(const std::string&, int) {
  session.nodeNumber = 1;
}

void CallInfoConnect(const std::string& text, int) {
  if (text.empty()) return;
  session.connectText = text;
  // The search is case-sensitive and finds MNP anywhere in the text. Without it, errorCorrecting
  // keeps its earlier value.
  if (text.find("MNP") != std::string::npos) session.errorCorrecting = -1;
}

void CallInfoNode(const std::string& text, int place) {
  // Leaves the 1 from CallInfoDefaultNode in place when the line is empty.
  if (text.empty()) return;
  session.nodeNumber = ToInt16(NumericValue(text), place);
  if (session.nodeNumber < 1) session.nodeNumber = 1;
}

constexpr LineRule kCallInfo[] = {
    {1, Text<&S::userName>},
    {2, CallInfoRate},
    {3, Text<&S::city>},
    {4, Int32<&S::securityLevel>},
    {5, Int16<&S::minutesLeftAtStart>},
    {6, CallInfoGraphics},
    {7, Text<&S::password>},
    {8, RecordNumber},
    {9, Int16<&S::minutesUsed>},
    {10, Text<&S::callInfoText10>},
    {11, drop::LogonStamp},
    {12, Text<&S::conferencesText>},
    {13, Int32<&S::filesDownloadedToday>},
    {14, Int32<&S::dailyDownloadKLimit>},
    {15, Int32<&S::dailyDownloadK>},
    {16, Int32<&S::callInfoNumber16>},
    {17, Text<&S::homePhone>},
    {18, CallInfoLastCall},
    {19, Text<&S::expertModeText>},
    {20, Text<&S::defaultProtocol>},
    {21, Text<&S::lastScanDate>},
    {22, Int16<&S::timesOn>},
    {23, Int16<&S::pageLength>},
    {24, Text<&S::callInfoText24>},
    {25, Int32<&S::totalUploads>},
    {26, Int32<&S::totalDownloads>},
    {27, Text<&S::callInfoText27>},
    {28, CallInfoLocality},
    {29, CallInfoPort},
    {30, Text<&S::birthDate>},
    {30, CallInfoDefaultNode},
    {31, TextIfPresent<&S::portSpeedText>},
    {32, TextIfPresent<&S::callInfoText32>},
    {33, CallInfoConnect},
    {34, TextIfPresent<&S::callInfoText34>},
    {35, CallInfoNode},
    {36, TextIfPresent<&S::callInfoText36>},
};

void DorInfoBaudLine(const std::string& text, int) {
  session.baudLineText = text;
  const std::size_t blank = text.find(' ');
  // "19200 BAUD,N,8,1" has its first blank at index 5, which gives "19200". With no blank, the
  // speed is left as it was.
  if (blank != std::string::npos) session.connectSpeedText = text.substr(0, blank);
}

// Decided after line 5, so that a local port overrides the speed.
void DorInfoPort(const std::string&, int place) {
  session.commPort = drop::PortNumberOf(session.commPortText, place);
  // An unusable port makes the caller both local and sysop, unlike CallInfoPort, which leaves
  // isSysop alone.
  if (drop::PortOutOfRange(session.commPort)) {
    session.localMode = 1;
    session.commPort = 0;
    session.isSysop = 1;
    session.connectSpeedText = "LOCAL";
  } else {
    // Cleared explicitly, so a local mode set earlier does not outlast a usable port.
    session.localMode = 0;
  }
}

void DorInfoLastName(const std::string& text, int) {
  session.lastName = text;
  session.userName = session.firstName + " " + session.lastName;
}

void DorInfoGraphics(const std::string& text, int) {
  session.graphicsText = text;
  // The reverse of the CALLINFO.BBS test: graphics is on unless the text is exactly "0", so an
  // empty line turns it on too.
  session.graphicsOn = text == "0" ? 0 : std::int16_t{-1};
}

constexpr LineRule kDorInfo[] = {
    {1, Text<&S::dropBbsName>},
    {2, Text<&S::dropSysopFirstName>},
    {3, Text<&S::dropSysopLastName>},
    {4, Text<&S::commPortText>},
    {5, DorInfoBaudLine},
    {5, DorInfoPort},
    {6, Text<&S::recordLockingText>},
    {7, Text<&S::firstName>},
    {8, DorInfoLastName},
    {9, Text<&S::city>},
    {10, DorInfoGraphics},
    {11, Int32<&S::securityLevel>},
    {12, Int16<&S::minutesLeftAtStart>},
    {13, Text<&S::dorInfoText13>},
};

// The x of DORINFOx.DEF: a digit, or a letter A to F for nodes 10 to 15 (the hexadecimal
// names BBS software gives its higher nodes); anything else is node 1.
std::int16_t NodeOfDorInfoName(const std::string& path) {
  // The name DORINFOx.DEF has 12 characters, so its start is found by counting back from the end
  // of the path, and no directory separator has to be recognised.
  const std::size_t tail = path.size() < 12 ? 0 : path.size() - 12;
  // The x follows the seven letters of DORINFO. In "C:\BBS\DORINFOA.DEF", 19 characters long, tail
  // is 7 and at is 14, the A, which gives node 10.
  const std::size_t at = tail + 7;
  // Guards the index below: a path of seven characters or fewer has no character there.
  if (at >= path.size()) return 1;
  const char x = UpperAscii(std::string_view(&path[at], 1))[0];
  if (x >= '1' && x <= '9') return static_cast<std::int16_t>(x - '0');
  if (x >= 'A' && x <= 'F') return static_cast<std::int16_t>(x - 'A' + 10);
  return 1;
}

}  // namespace

// Expects session.dropFilePath to be set. The rules change the global session in place, so fields
// they do not touch keep their values.
void ReadCallInfoBbs() {
  session.dropFileKind = DropFileKind::CallInfoBbs;
  CheckDropFile(place::kCallInfoBbs);
  const auto lines = ReadDropLines(session.dropFilePath, kCallInfoLines, true, place::kCallInfoBbs);
  drop::ApplyLines(lines, kCallInfo, place::kCallInfoBbs);
  session.displayOn = -1;
}

void ReadDorInfoDef() {
  session.dropFileKind = DropFileKind::DorInfoDef;
  CheckDropFile(place::kDorInfoDef);
  const auto lines = ReadDropLines(session.dropFilePath, kDorInfoLines, true, place::kDorInfoDef);
  drop::ApplyLines(lines, kDorInfo, place::kDorInfoDef);
  // None of the 13 lines is read as a node number, so the file name supplies it.
  session.nodeNumber = NodeOfDorInfoName(session.dropFilePath);
  session.displayOn = -1;
  // Copied after the rules have run, so a local session gets LOCAL here as well.
  session.portSpeedText = session.connectSpeedText;
  drop::LogonTimeFromClock();
  session.timesOn = 1;
  // The table has no rule for the last call or the times on, so both get fixed values.
  session.lastCallDate = "01-01-80";
}

}  // namespace ct
