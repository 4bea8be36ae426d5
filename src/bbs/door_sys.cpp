// SPDX-License-Identifier: MIT
// DOOR.SYS as a line table, and the few lines that need more than a conversion.
#include "bbs/door_sys.h"

#include "bbs/drop_lines.h"

namespace ct {

namespace {

using namespace drop;
using S = BbsSaid;
using O = DoorSysFields;

void Port(BbsSaid& s, O&, const std::string& text, int place) {
  // The replaced text is what the write-back uses, so a first line of "LOCAL" goes back as
  // "COM0:".
  s.commPortText = UpperAscii(text) == "LOCAL" ? "COM0:" : text;
  s.commPort = PortNumberOf(s.commPortText, place);
}

void Speed(BbsSaid& s, O& o, const std::string& text, int) {
  o.doorSysSpeedText = text;
  s.connectSpeedText = text;
}

// Month and day from characters 1-2 and 4-5, the year from the last two.
void LastCall(BbsSaid& s, O&, const std::string& text, int) {
  if (auto date = ShortDateText(text)) {
    s.lastCallDate = *date;
    return;
  }
  // Each start is held within the text, since substr throws when it begins past the end.
  // "03/15/1994" gives "03-15-94" on this path; a lone "5" gives "5--5" and empty text gives "--".
  const std::string_view t(text);
  s.lastCallDate = std::string(t.substr(0, 2)) + "-" +
                   std::string(t.substr(t.size() < 3 ? t.size() : 3, 2)) + "-" +
                   std::string(t.substr(t.size() < 2 ? 0 : t.size() - 2));
}

void Graphics(BbsSaid& s, O& o, const std::string& text, int) {
  // The capitals are what is stored, so "gr" is recognised and goes back as "GR". Text other than
  // GR or RIP turns graphics off but is still written back.
  o.graphicsText = UpperAscii(text);
  s.graphicsOn = o.graphicsText == "GR" || o.graphicsText == "RIP" ? std::int16_t{-1} : 0;
}

void LogonTime(BbsSaid& s, O&, const std::string& text, int) {
  // An empty text stays empty here; ParseDoorSys looks for that after the table and takes the
  // clock instead.
  s.logonTimeText = text;
  s.logonMinute = ClockTextMinutes(text);
}

constexpr LineRule<O> kDoorSys[] = {
    {1, Port, out::Text<&S::commPortText>},
    {2, Speed, out::Text<&O::doorSysSpeedText>},
    {3, in::Int16<&O::dataBits>, out::Number<&O::dataBits>},
    {4, in::Int16<&S::nodeNumber>, out::Number<&S::nodeNumber>},
    {5, in::Text<&S::portSpeedText>, out::Text<&S::portSpeedText>},
    {6, in::YesFlag<&S::displayOn, -1>, out::YesWhenMinusOne<&S::displayOn>},
    {7, in::YesFlag<&S::printerOn, -1>, out::YesWhenMinusOne<&S::printerOn>},
    {8, in::YesFlag<&S::pageBellOn, -1>, out::YesWhenMinusOne<&S::pageBellOn>},
    {9, in::YesFlag<&S::callerAlarmOn, -1>, out::YesWhenMinusOne<&S::callerAlarmOn>},
    {10, in::Text<&S::userName>, out::Text<&S::userName>},
    {11, in::Text<&S::city>, out::Text<&S::city>},
    {12, in::Text<&S::homePhone>, out::Text<&S::homePhone>},
    {13, in::Text<&S::dataPhone>, out::Text<&S::dataPhone>},
    {14, in::Text<&S::password>, out::Text<&S::password>},
    {15, in::Int32<&S::securityLevel>, out::Number<&S::securityLevel>},
    {16, in::Int16<&S::timesOn>, out::Number<&S::timesOn>},
    {17, LastCall, out::Text<&S::lastCallDate>},
    {18, in::Text<&O::secondsLeftText>, out::Text<&O::secondsLeftText>},
    // Read as the time at start, written as the time left at the end.
    {19, in::Int16<&S::minutesLeftAtStart>, out::Number<&S::minutesLeft>},
    {20, Graphics, out::Text<&O::graphicsText>},
    {21, in::Int16<&S::pageLength>, out::Number<&S::pageLength>},
    {22, in::Text<&S::expertModeText>, out::Text<&S::expertModeText>},
    {23, in::Text<&O::conferencesText>, out::Text<&O::conferencesText>},
    {24, in::Text<&O::conferenceText>, out::LeadingBlanksRemoved<&O::conferenceText>},
    {25, in::Text<&S::expirationDate>, out::Text<&S::expirationDate>},
    {26, in::RecordNumber, out::Number<&S::userRecordNumber>},
    {27, in::Text<&S::defaultProtocol>, out::Text<&S::defaultProtocol>},
    {28, in::Int32<&S::totalUploads>, out::Number<&S::totalUploads>},
    {29, in::Int32<&S::totalDownloads>, out::Number<&S::totalDownloads>},
    {30, in::Int32<&S::dailyDownloadK>, out::Number<&S::dailyDownloadK>},
    {31, in::Int32<&S::dailyDownloadKLimit>, out::Number<&S::dailyDownloadKLimit>},
    {32, in::Text<&S::birthDate>, out::Text<&S::birthDate>},
    {33, in::Text<&O::mainDirPath>, out::Text<&O::mainDirPath>},
    {34, in::Text<&O::genDirPath>, out::Text<&O::genDirPath>},
    {35, in::Text<&O::dropSysopName>, out::Text<&O::dropSysopName>},
    {36, in::Text<&S::aliasName>, out::Text<&S::aliasName>},
    {37, in::Text<&O::eventTimeText>, out::Text<&O::eventTimeText>},
    {38, in::YesFlag<&S::errorCorrecting, 1>, out::YesWhenSet<&S::errorCorrecting>},
    {39, in::Text<&O::doorSysText39>, out::Text<&O::doorSysText39>},
    {40, in::Text<&O::recordLockingText>, out::Text<&O::recordLockingText>},
    {41, in::Int16<&O::defaultColour>, out::Number<&O::defaultColour>},
    {42, in::Int16<&O::timeCredits>, out::Number<&O::timeCredits>},
    {43, in::Text<&S::lastScanDate>, out::Text<&S::lastScanDate>},
    {44, LogonTime, out::Text<&S::logonTimeText>},
    {45, in::Text<&O::lastCallTimeText>, out::Text<&O::lastCallTimeText>},
    {46, in::Int32<&O::dailyFilesLimit>, out::Number<&O::dailyFilesLimit>},
    {47, in::Int32<&S::filesDownloadedToday>, out::Number<&S::filesDownloadedToday>},
    {48, in::Int32<&S::uploadKTotal>, out::Number<&S::uploadKTotal>},
    {49, in::Int32<&S::downloadKTotal>, out::Number<&S::downloadKTotal>},
    {50, in::Text<&S::commentText>, out::Text<&S::commentText>},
    {51, in::Int16<&O::doorsOpened>, out::Number<&O::doorsOpened>},
    {52, in::Int32<&S::messagesLeft>, out::Number<&S::messagesLeft>},
};
// Code below relies on row n-1 being line n: LineCount returns row counts as line numbers, and
// kDteSpeedIndex counts from 0. A missing or swapped row would shift them unnoticed.
static_assert(NumberedInOrder(kDoorSys) && std::size(kDoorSys) == kDoorSysLines);

// Icy Board leaves out the DTE-speed line 5: 51 lines, a Y/N display flag where the speed
// belongs. Read with that line put back empty, so that every later line is where the
// format has it.
constexpr std::size_t kDteSpeedIndex = 4;
bool WithoutLine5(const std::vector<std::string>& lines, int present) {
  // Both signs are needed. A file that merely lost its last line also has 51 lines, but a speed
  // such as "38400" in fifth place, and must not be shifted. The count is tested first, so the
  // index is in range.
  return present == kDoorSysLines - 1 &&
         (lines[kDteSpeedIndex] == "Y" || lines[kDteSpeedIndex] == "N");
}

// Lines 33 on go only with a main directory, lines 34 on only with a general one.
std::size_t LineCount(const O& o) {
  if (o.mainDirPath.empty()) return 32;
  if (o.genDirPath.empty()) return 33;
  return std::size(kDoorSys);
}

}  // namespace

ParsedDrop ParseDoorSys(std::string_view bytes, const DropContext& context, BbsSaid start) {
  return drop::Parse(std::move(start), O{}, [&](BbsSaid& s, O& o) {
    int present = 0;
    // present receives how many lines the file really had, which the vector's length need not
    // show.
    std::vector<std::string> lines = SplitDropLines(bytes, kDoorSysLines, true, present);
    o.doorSysWithoutLine5 = WithoutLine5(lines, present) ? 1 : 0;
    if (o.doorSysWithoutLine5 == 1) {
      // The display flag moves from index 4 to 5 and all later lines follow. pop_back then
      // restores the length SplitDropLines gave, so the table sees its usual number of lines.
      lines.insert(lines.begin() + kDteSpeedIndex, std::string());
      lines.pop_back();
    }
    ApplyLines<O>(s, o, lines, kDoorSys, place::kDoorSys);
    // An unusable port means the BBS started the door for its own console.
    if (PortOutOfRange(s.commPort)) {
      s.commPort = 0;
      s.localMode = 1;
      s.connectSpeedText = "LOCAL";
    }
    if (s.logonTimeText.empty()) LogonTimeFromClock(s, context);
  });
}

std::string FormatDoorSys(const DoorSession& fields) {
  const O& own = HeldOwn<O>(fields);
  // The usual layout is cut by LineCount; the 51-line one below is not, so its later lines are
  // written even when the directories are empty.
  if (own.doorSysWithoutLine5 == 0) {
    return FormatLines<O>(fields.bbs, own, kDoorSys, LineCount(own));
  }
  // Icy Board's own layout goes back as it came: all lines but line 5, 51 of them.
  std::string content;
  for (const LineRule<O>& line : kDoorSys) {
    if (line.line == static_cast<int>(kDteSpeedIndex) + 1) continue;
    // CR LF follows each line, the last one too.
    content += line.write(fields.bbs, own) + "\r\n";
  }
  return content;
}

}  // namespace ct
