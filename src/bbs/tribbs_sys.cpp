// SPDX-License-Identifier: MIT
// TRIBBS.SYS as a line table (lines kept as written unless a rule trims them).
#include "bbs/tribbs_sys.h"

namespace ct {

namespace {

using namespace drop;
using S = BbsSaid;
using O = TriBbsFields;

void RecordNumber(BbsSaid& s, O&, const std::string& text, int place) {
  s.userRecordNumber = ToInt16(NumericValue(text), place);
  if (s.userRecordNumber == 1) s.isSysop = 1;
}

void UserName(BbsSaid& s, O&, const std::string& text, int) {
  s.userName = text;
  const std::size_t blank = text.find(' ');
  if (blank != std::string::npos) s.firstName = text.substr(0, blank);
}

void Expert(BbsSaid& s, O&, const std::string& text, int) {
  s.expertModeText = TrimBlanks(text);
}

void Ansi(BbsSaid& s, O&, const std::string& text, int) {
  s.ansiDetected = TrimBlanks(text) == "Y" ? std::int16_t{-1} : 0;
}

void ConnectSpeed(BbsSaid& s, O&, const std::string& text, int) {
  s.connectSpeedText = TrimBlanks(text) == "0" ? std::string("LOCAL") : text;
}

void PortSpeed(BbsSaid& s, O&, const std::string& text, int) {
  s.portSpeedText = TrimBlanks(text) == "0" ? s.connectSpeedText : text;
}

void ErrorCorrecting(BbsSaid& s, O&, const std::string& text, int) {
  s.errorCorrecting = TrimBlanks(text) == "Y" ? std::int16_t{-1} : 0;
}

void Sysop(BbsSaid& s, O&, const std::string& text, int) {
  s.sysopName = TrimBlanks(text);
  const std::size_t blank = s.sysopName.find(' ');
  if (blank != std::string::npos) {
    s.sysopFirstName = s.sysopName.substr(0, blank);
    s.sysopLastName = s.sysopName.substr(blank + 1);
  }
}

constexpr LineRule<O> kTriBbs[] = {
    {1, RecordNumber, out::Number<&S::userRecordNumber>},
    {2, UserName, out::Text<&S::userName>},
    {3, in::Text<&S::password>, out::Text<&S::password>},
    {4, in::Int32<&S::securityLevel>, out::Number<&S::securityLevel>},
    {5, Expert, out::Text<&S::expertModeText>},
    {6, Ansi, out::YesWhenMinusOne<&S::ansiDetected>},
    // Read as the time at start, written as the time left at the end.
    {7, in::Int16<&S::minutesLeftAtStart>, out::Number<&S::minutesLeft>},
    {8, in::Text<&S::homePhone>, out::Text<&S::homePhone>},
    {9, in::Text<&S::city>, out::Text<&S::city>},
    {10, in::Text<&S::birthDate>, out::Text<&S::birthDate>},
    {11, in::Int16<&S::nodeNumber>, out::Number<&S::nodeNumber>},
    {12, in::Int16<&S::commPort>, out::Number<&S::commPort>},
    {13, ConnectSpeed, out::ZeroWhenLocal<&S::connectSpeedText>},
    {14, PortSpeed, out::ZeroWhenLocal<&S::portSpeedText>},
    {15, in::Text<&O::tribbsText15>, out::Text<&O::tribbsText15>},
    {16, ErrorCorrecting, out::YesWhenSet<&S::errorCorrecting>},
    {17, in::Text<&O::dropBbsName>, out::Text<&O::dropBbsName>},
    {18, Sysop, out::Text<&S::sysopName>},
};
static_assert(NumberedInOrder(kTriBbs) && std::size(kTriBbs) == kTriBbsLines);

// Icy Board writes no birth date: its line 10 is the node number and its line 12 the
// connect speed where the format has the port, so every line from 10 on is one early and its
// line 18 is the alias.
constexpr std::size_t kBirthDateIndex = 9;
constexpr std::size_t kPortIndex = 11;
constexpr double kHighestPort = 15;
bool WithoutBirthDate(const std::vector<std::string>& lines) {
  const std::string node = TrimBlanks(lines[kBirthDateIndex]);
  return !node.empty() && node.find_first_not_of("0123456789") == std::string::npos &&
         NumericValue(lines[kPortIndex]) > kHighestPort;
}

}  // namespace

ParsedDrop ParseTriBbsSys(std::string_view bytes, const DropContext& context, BbsSaid start) {
  return drop::Parse(std::move(start), O{}, [&](BbsSaid& s, O& o) {
    int present = 0;
    auto lines = SplitDropLines(bytes, kTriBbsLines + kTriBbsExtraLines, false, present);
    o.tribbsWithoutBirthDate = WithoutBirthDate(lines) ? 1 : 0;
    int afterTable = kTriBbsLines;
    if (o.tribbsWithoutBirthDate == 1) {
      // The format's line 10 put back empty; what was line 18 is the alias.
      lines.insert(lines.begin() + kBirthDateIndex, std::string());
      s.aliasName = TrimBlanks(lines[kTriBbsLines]);
      ++afterTable;
      ++present;
    }
    ApplyLines<O>(s, o, lines, kTriBbs, place::kTriBbsSys);
    o.tribbsExtraLines.clear();
    for (int i = afterTable; i < present; ++i) {
      o.tribbsExtraLines += lines[static_cast<std::size_t>(i)] + "\r\n";
    }
    s.displayOn = -1;
    LogonTimeFromClock(s, context);
    s.timesOn = 1;
    s.lastCallDate = "01-01-80";
  });
}

std::string FormatTriBbsSys(const DoorSession& fields) {
  const O& own = HeldOwn<O>(fields);
  if (own.tribbsWithoutBirthDate == 0) {
    return FormatLines<O>(fields.bbs, own, kTriBbs, kTriBbsLines, own.tribbsExtraLines);
  }
  // Icy Board's layout: no birth date, the alias after the sysop's name.
  std::string content;
  for (const LineRule<O>& line : kTriBbs) {
    if (line.line == static_cast<int>(kBirthDateIndex) + 1) continue;
    content += line.write(fields.bbs, own) + "\r\n";
  }
  return content + fields.bbs.aliasName + "\r\n" + own.tribbsExtraLines;
}

}  // namespace ct
