// SFDOORS.DAT and TRIBBS.SYS as line tables; GTUSER.BBS as one line cut at its blanks.
#include "bbs/sfdoors_gtuser_tribbs.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "bbs/door_session.h"
#include "bbs/drop_fields.h"
#include "bbs/drop_lines.h"
#include "platform/platform.h"

namespace ct {

namespace {

using drop::Int16;
using drop::Int32;
using drop::LineRule;
using drop::Text;
using drop::TextIfPresent;
using S = DoorSession;

// Turns one of three drop files into the fields of the shared session. For SFDOORS.DAT and
// TRIBBS.SYS the reader hands the split lines to drop::ApplyLines with a table that pairs line
// numbers with a plain field rule or a small function; GTUSER.BBS is a single line, cut by
// position. Each reader first sets the file's kind and calls CheckDropFile, then fills the
// session. Values the file does not carry come from the clock or a constant. Where a default is
// set before the lines are applied, a rule for the same field overrides it.
constexpr int kSfDoorsLines = 33;
constexpr int kTriBbsLines = 18;
// Newer TriBBS versions write a few lines more; they are passed back untouched.
constexpr int kTriBbsExtraLines = 32;
constexpr int kMinutesPerDay = 1440;

// ---- SFDOORS.DAT

void SfSpeed(const std::string& text, int) {
  // A zero speed becomes the word LOCAL; other text is kept as read. The SFDOORS.DAT writer turns
  // LOCAL back into "0".
  session.connectSpeedText = NumericValue(text) == 0 ? std::string("LOCAL") : text;
}

void SfAnsi(const std::string& text, int) {
  session.sfAnsiText = text;
  // Text other than TRUE, in any case, leaves both flags as they were instead of clearing them.
  if (UpperAscii(text) == "TRUE") {
    session.ansiDetected = -1;
    session.graphicsOn = -1;
  }
}

// Seconds since midnight shown as hours and minutes without leading zeros (34200: "9:30").
void SfLogonSeconds(const std::string& text, int place) {
  session.sfNumber15 = ToInt32(NumericValue(text), place);
  const std::int32_t seconds = session.sfNumber15;
  session.logonTimeText =
      std::to_string(seconds / 3600) + ":" + std::to_string(seconds % 3600 / 60);
}

void SfErrorCorrecting(const std::string& text, int) {
  // Set to 1 here, while the TRIBBS.SYS rule uses -1, so code that tests this field must compare
  // it with zero.
  if (UpperAscii(text) == "TRUE") session.errorCorrecting = 1;
}

constexpr LineRule kSfDoors[] = {
    {1, Int16<&S::userRecordNumber>},
    {2, Text<&S::userName>},
    {3, Text<&S::password>},
    {4, Text<&S::firstName>},
    {5, SfSpeed},
    {6, Int16<&S::commPort>},
    {7, Int16<&S::minutesLeftAtStart>},
    {8, Int32<&S::sfNumber8>},
    {9, Text<&S::sfText9>},
    {10, SfAnsi},
    {11, Int32<&S::securityLevel>},
    {12, Int32<&S::totalUploads>},
    {13, Int32<&S::totalDownloads>},
    {14, Int16<&S::timeAllowed>},
    {15, SfLogonSeconds},
    {16, Int32<&S::sfNumber16>},
    {17, Text<&S::sfText17>},
    {18, Text<&S::sfText18>},
    {19, Text<&S::sfText19>},
    {20, Text<&S::sfText20>},
    {21, SfErrorCorrecting},
    {22, Text<&S::sfText22>},
    {23, Text<&S::sfText23>},
    {24, Int16<&S::nodeNumber>},
    {25, Int32<&S::sfNumber25>},
    {26, Int32<&S::filesDownloadedToday>},
    {27, Int32<&S::dailyDownloadKLimit>},
    {28, Int32<&S::dailyDownloadK>},
    {29, Int32<&S::uploadKTotal>},
    {30, Int32<&S::downloadKTotal>},
    {31, Text<&S::homePhone>},
    {32, Text<&S::city>},
    {33, TextIfPresent<&S::dorInfoText13>},
};

// ---- GTUSER.BBS

// Security level of the first character: each class counted back from its last character.
struct LevelClass {
  char first;
  char last;
  // Added to the distance from the end of the class, plus one: 'z' gives 1 and 'a' 26, 'Z' gives
  // 27 and 'A' 52, '9' gives 53 and '0' 62.
  int base;
};
// The bases are the sizes of the classes before, 26 and then 26 + 26, so the levels run from 1 to
// 62 without gap or overlap.
constexpr LevelClass kLevelClasses[] = {{'a', 'z', 0}, {'A', 'Z', 26}, {'0', '9', 52}};
constexpr int kOtherLevel = 63;

std::int32_t GtUserLevel(const std::string& line) {
  // An empty line gets the same level as an unlisted character, and line[0] is not looked at.
  if (line.empty()) return kOtherLevel;
  const char c = line[0];
  for (const LevelClass& cls : kLevelClasses) {
    if (c >= cls.first && c <= cls.last) return cls.base + (cls.last - c) + 1;
  }
  return kOtherLevel;
}

// The blanks that cut the line: p1..p9, 1-based. A blank the line lacks is taken as the end
// of the line, so a cut-short file leaves the later fields empty.
std::array<std::size_t, 10> GtUserCuts(const std::string& line) {
  // One past the last 1-based position, so a field that runs to the end of the line keeps its last
  // character.
  const std::size_t end = line.size() + 1;
  std::array<std::size_t, 10> p{};
  const auto next = [&](std::size_t from) {  // from: 1-based first position searched
    // Once a cut has reached the end, later searches start beyond the line and return the end too,
    // so the cuts never go backwards.
    if (from > line.size()) return end;
    const std::size_t at = line.find(' ', from - 1);
    return at == std::string::npos ? end : at + 1;
  };
  p[1] = next(1);
  // Each search starts just after the previous blank, so two blanks in a row enclose an empty
  // field. For "A JOHN DOE", p1 is 2, p2 is 7 and p3 is 11, the end.
  for (int i = 2; i <= 6; ++i) p[i] = next(p[i - 1] + 1);
  p[7] = next(p[6] + 2);  // the field after p6 may itself start with a blank
  p[8] = next(p[7] + 1);
  p[9] = next(p[8] + 1);
  return p;
}

// Both positions are cuts from GtUserCuts. The piece includes the blank at from and stops before
// the one at to, and trimming removes that leading blank: cuts 2 and 7 of "A JOHN DOE" give
// "JOHN".
std::string GtUserField(const std::string& line, std::size_t from, std::size_t to) {
  // Covers cuts that fell on the end of the line, and keeps the unsigned to - from from wrapping
  // around.
  if (from > line.size() || to <= from) return {};
  return TrimBlanks(std::string_view(line).substr(from - 1, to - from));
}

void GtUserSpeed(const std::string& field) {
  // With a comma the field holds port speed and connect speed in that order: "19200,2400" gives
  // 19200 and 2400. Without one, portSpeedText stays as it was.
  const std::size_t comma = field.find(',');
  if (comma != std::string::npos) {
    session.portSpeedText = TrimBlanks(field.substr(0, comma));
    session.connectSpeedText = TrimBlanks(field.substr(comma + 1));
  } else {
    session.connectSpeedText = field;
  }
  // Tested last so that LOCAL anywhere in the field replaces whatever connect speed was just
  // stored.
  if (field.find("LOCAL") != std::string::npos) {
    session.connectSpeedText = "LOCAL";
    session.localMode = 1;
  }
}

// Takes the fields between the cuts; the one between p3 and p4 is not used. The logon time is
// taken from the end of the line instead, independent of the cuts.
void ApplyGtUser(const std::string& line, int place) {
  const auto p = GtUserCuts(line);
  session.securityLevel = GtUserLevel(line);
  session.firstName = GtUserField(line, p[1], p[2]);
  session.lastName = GtUserField(line, p[2], p[3]);
  // A lone semicolon stands for no last name. It is replaced before userName is put together, so
  // it does not show up there.
  if (session.lastName == ";") session.lastName = " ";
  session.userName = session.firstName + " " + session.lastName;
  if (line.find(" SY ") != std::string::npos) session.isSysop = 1;
  GtUserSpeed(GtUserField(line, p[4], p[5]));
  if (GtUserField(line, p[5], p[6]) == "ANSI") session.graphicsOn = -1;
  session.lastCallDate = GtUserField(line, p[6], p[7]);
  const double stayLimit = NumericValue(GtUserField(line, p[7], p[8]));
  const double secondLimit = NumericValue(GtUserField(line, p[8], p[9]));
  // The last five characters, or the whole line when it is shorter, which keeps the subtraction
  // from wrapping.
  session.logonTimeText = line.substr(line.size() < 5 ? 0 : line.size() - 5);
  session.logonMinute = ClockTextMinutes(session.logonTimeText);

  const TimeOfDay now = Plat().clock().Now();
  // The limits count from logon, so the minutes already spent are taken off the smaller one. With
  // logon at 23:50 and now 0:10, 10 - 1430 is -1420, plus 1440 is 20; limits of 60 and 45 then
  // leave 25.
  int sinceLogon = now.hour * 60 + now.minute - session.logonMinute;
  // Logged on before midnight, door started after it.
  if (sinceLogon < 0) sinceLogon += kMinutesPerDay;
  session.minutesLeftAtStart = ToInt16(std::min(stayLimit, secondLimit) - sinceLogon, place);
  session.displayOn = -1;
}

// ---- TRIBBS.SYS (lines kept as written unless a rule trims them)

void TriRecordNumber(const std::string& text, int place) {
  session.userRecordNumber = ToInt16(NumericValue(text), place);
  if (session.userRecordNumber == 1) session.isSysop = 1;
}

// The first name is what precedes the first blank; a name without a blank leaves firstName as it
// was.
void TriUserName(const std::string& text, int) {
  session.userName = text;
  const std::size_t blank = text.find(' ');
  if (blank != std::string::npos) session.firstName = text.substr(0, blank);
}

void TriExpert(const std::string& text, int) {
  session.expertModeText = TrimBlanks(text);
}

void TriAnsi(const std::string& text, int) {
  // Unlike the SFDOORS.DAT rule, an answer other than "Y" clears the flag.
  session.ansiDetected = TrimBlanks(text) == "Y" ? std::int16_t{-1} : 0;
}

void TriConnectSpeed(const std::string& text, int) {
  session.connectSpeedText = TrimBlanks(text) == "0" ? std::string("LOCAL") : text;
}

void TriPortSpeed(const std::string& text, int) {
  session.portSpeedText = TrimBlanks(text) == "0" ? session.connectSpeedText : text;
}

void TriErrorCorrecting(const std::string& text, int) {
  session.errorCorrecting = TrimBlanks(text) == "Y" ? std::int16_t{-1} : 0;
}

void TriSysop(const std::string& text, int) {
  session.sysopName = TrimBlanks(text);
  // Only the first blank splits the name: "ANN LEE SMITH" gives ANN and LEE SMITH. Without a blank
  // the two part names are left alone.
  const std::size_t blank = session.sysopName.find(' ');
  if (blank != std::string::npos) {
    session.sysopFirstName = session.sysopName.substr(0, blank);
    session.sysopLastName = session.sysopName.substr(blank + 1);
  }
}

// Icy Board writes no birth date: its line 10 is the node number and its line 12 the
// connect speed where the format has the port, so every line from 10 on is one early.
constexpr std::size_t kBirthDateIndex = 9;
constexpr std::size_t kPortIndex = 11;
constexpr double kHighestPort = 15;
bool WithoutBirthDate(const std::vector<std::string>& lines) {
  const std::string node = TrimBlanks(lines[kBirthDateIndex]);
  return !node.empty() && node.find_first_not_of("0123456789") == std::string::npos &&
         NumericValue(lines[kPortIndex]) > kHighestPort;
}

constexpr LineRule kTriBbs[] = {
    {1, TriRecordNumber},
    {2, TriUserName},
    {3, Text<&S::password>},
    {4, Int32<&S::securityLevel>},
    {5, TriExpert},
    {6, TriAnsi},
    {7, Int16<&S::minutesLeftAtStart>},
    {8, Text<&S::homePhone>},
    {9, Text<&S::city>},
    {10, Text<&S::birthDate>},
    {11, Int16<&S::nodeNumber>},
    {12, Int16<&S::commPort>},
    {13, TriConnectSpeed},
    {14, TriPortSpeed},
    {15, Text<&S::tribbsText15>},
    {16, TriErrorCorrecting},
    {17, Text<&S::dropBbsName>},
    {18, TriSysop},
};

}  // namespace

void ReadSfDoorsDat() {
  session.dropFileKind = DropFileKind::SfDoorsDat;
  CheckDropFile(place::kSfDoorsDat);
  session.displayOn = -1;
  const std::string today = DateText();  // mm-dd-yyyy
  // Cuts the century from the year: "05-17-1994" becomes "05-17-94".
  session.lastCallDate = today.substr(0, 6) + today.substr(today.size() - 2);
  drop::LogonTimeFromClock();
  session.timesOn = 1;
  const auto lines = ReadDropLines(session.dropFilePath, kSfDoorsLines, true, place::kSfDoorsDat);
  drop::ApplyLines(lines, kSfDoors, place::kSfDoorsDat);
}

void ReadGtUserBbs() {
  session.dropFileKind = DropFileKind::GtUserBbs;
  CheckDropFile(place::kGtUserBbs);
  const auto lines = ReadDropLines(session.dropFilePath, 1, true, place::kGtUserBbs);
  ApplyGtUser(lines[0], place::kGtUserBbs);
}

void ReadTriBbsSys() {
  session.dropFileKind = DropFileKind::TriBbsSys;
  CheckDropFile(place::kTriBbsSys);
  int present = 0;
  auto lines = ReadDropLines(session.dropFilePath, kTriBbsLines + kTriBbsExtraLines, false,
                             place::kTriBbsSys, present);
  session.tribbsWithoutBirthDate = WithoutBirthDate(lines) ? 1 : 0;
  int afterTable = kTriBbsLines;
  if (session.tribbsWithoutBirthDate == 1) {
    // The format's line 10 put back empty; what was line 18 is the alias.
    lines.insert(lines.begin() + kBirthDateIndex, std::string());
    session.aliasName = TrimBlanks(lines[kTriBbsLines]);
    ++afterTable;
    ++present;
  }
  // Only the 18 entries the table knows are passed on; the alias and the extra lines are handled
  // separately.
  drop::ApplyLines(std::vector<std::string>(lines.begin(), lines.begin() + kTriBbsLines), kTriBbs,
                   place::kTriBbsSys);
  session.tribbsExtraLines.clear();
  // Each extra line gets its CR LF here, so the writer can append the whole text as it is.
  for (int i = afterTable; i < present; ++i) session.tribbsExtraLines += lines[i] + "\r\n";
  session.displayOn = -1;
  drop::LogonTimeFromClock();
  session.timesOn = 1;
  session.lastCallDate = "01-01-80";
}

}  // namespace ct
