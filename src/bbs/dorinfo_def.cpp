// SPDX-License-Identifier: MIT
// DORINFOx.DEF as a line table, and the node taken from the file's name.
#include "bbs/dorinfo_def.h"

namespace ct {

namespace {

using namespace drop;
using S = BbsSaid;
using O = DorInfoFields;

// The speed is the baud line's first word; the port, decided once the speed is known, so
// that a local port overrides it.
void BaudLineAndPort(BbsSaid& s, O& o, const std::string& text, int place) {
  o.baudLineText = text;
  const std::size_t blank = text.find(' ');
  if (blank != std::string::npos) s.connectSpeedText = text.substr(0, blank);
  s.commPort = PortNumberOf(s.commPortText, place);
  if (PortOutOfRange(s.commPort)) {
    s.localMode = 1;
    s.commPort = 0;
    s.isSysop = 1;
    s.connectSpeedText = "LOCAL";
  } else {
    s.localMode = 0;
  }
}

std::string PortOut(const S& s, const O&) {
  return s.localMode == 1 ? "COM0" : s.commPortText;
}

void LastName(BbsSaid& s, O&, const std::string& text, int) {
  s.lastName = text;
  s.userName = s.firstName + " " + s.lastName;
}

void Graphics(BbsSaid& s, O& o, const std::string& text, int) {
  o.graphicsText = text;
  s.graphicsOn = text == "0" ? 0 : std::int16_t{-1};
}

constexpr LineRule<O> kDorInfo[] = {
    {1, in::Text<&O::dropBbsName>, out::Trimmed<&O::dropBbsName>},
    {2, in::Text<&O::dropSysopFirstName>, out::Text<&O::dropSysopFirstName>},
    {3, in::Text<&O::dropSysopLastName>, out::Text<&O::dropSysopLastName>},
    {4, in::Text<&S::commPortText>, PortOut},
    {5, BaudLineAndPort, out::Text<&O::baudLineText>},
    {6, in::Text<&O::recordLockingText>, out::Text<&O::recordLockingText>},
    {7, in::Text<&S::firstName>, out::Text<&S::firstName>},
    {8, LastName, out::Text<&S::lastName>},
    {9, in::Text<&S::city>, out::Text<&S::city>},
    {10, Graphics, out::Text<&O::graphicsText>},
    {11, in::Int32<&S::securityLevel>, out::SignedNumber<&S::securityLevel>},
    // Read as the time at start, written as the time left at the end.
    {12, in::Int16<&S::minutesLeftAtStart>, out::SignedNumber<&S::minutesLeft>},
    {13, in::Text<&O::dorInfoText13>, out::Text<&O::dorInfoText13>},
};
static_assert(NumberedInOrder(kDorInfo) && std::size(kDorInfo) == kDorInfoLines);

// The x of DORINFOx.DEF: a digit, or a letter A to F for nodes 10 to 15 (the hexadecimal
// names BBS software gives its higher nodes); anything else is node 1.
std::int16_t NodeOfDorInfoName(const std::string& path) {
  const std::size_t tail = path.size() < 12 ? 0 : path.size() - 12;
  const std::size_t at = tail + 7;
  if (at >= path.size()) return 1;
  const char x = UpperAscii(std::string_view(&path[at], 1))[0];
  if (x >= '1' && x <= '9') return static_cast<std::int16_t>(x - '0');
  if (x >= 'A' && x <= 'F') return static_cast<std::int16_t>(x - 'A' + 10);
  return 1;
}

}  // namespace

ParsedDrop ParseDorInfoDef(std::string_view bytes, const DropContext& context, BbsSaid start) {
  return drop::Parse(std::move(start), O{}, [&](BbsSaid& s, O& o) {
    ApplyLines<O>(s, o, Lines(bytes, kDorInfoLines, true), kDorInfo, place::kDorInfoDef);
    s.nodeNumber = NodeOfDorInfoName(context.path);
    s.displayOn = -1;
    s.portSpeedText = s.connectSpeedText;
    LogonTimeFromClock(s, context);
    s.timesOn = 1;
    s.lastCallDate = "01-01-80";
  });
}

std::string FormatDorInfoDef(const DoorSession& fields) {
  const O& own = HeldOwn<O>(fields);
  const std::size_t count = own.dorInfoText13.empty() ? kDorInfoLines - 1 : kDorInfoLines;
  return FormatLines<O>(fields.bbs, own, kDorInfo, count);
}

}  // namespace ct
