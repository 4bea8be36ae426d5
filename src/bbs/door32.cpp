// SPDX-License-Identifier: MIT
// DOOR32.SYS as a line table: the connection, the caller, the level, the time and the node.
#include "bbs/door32.h"

namespace ct {

namespace {

using namespace drop;
using S = BbsSaid;
using O = Door32Fields;

void PortSpeed(BbsSaid& s, O&, const std::string& text, int) {
  s.portSpeedText = text;
  s.connectSpeedText = text;
}

// 0 is plain ASCII; 1 ANSI, and the higher numbers (Avatar, RIP, ...) all speak ANSI.
void Emulation(BbsSaid& s, O& o, const std::string& text, int) {
  o.graphicsText = text;
  s.graphicsOn = NumericValue(text) >= 1 ? std::int16_t{-1} : 0;
}

// Read only: the door hands nothing back in DOOR32.SYS.
constexpr LineRule<O> kDoor32[] = {
    {1, in::Int16<&S::callerCommType>},
    {2, in::Int32<&S::callerHandle>},
    {3, PortSpeed},
    {4, in::Text<&O::dropBbsName>},
    {5, in::RecordNumber},
    {6, in::Text<&S::userName>},
    {7, in::Text<&S::aliasName>},
    {8, in::Int32<&S::securityLevel>},
    {9, in::Int16<&S::minutesLeftAtStart>},
    {10, Emulation},
    {11, in::Int16<&S::nodeNumber>},
};
static_assert(NumberedInOrder(kDoor32) && std::size(kDoor32) == kDoor32Lines);

}  // namespace

ParsedDrop ParseDoor32Sys(std::string_view bytes, const DropContext& context, BbsSaid start) {
  return drop::Parse(std::move(start), O{}, [&](BbsSaid& s, O& o) {
    ApplyLines<O>(s, o, Lines(bytes, kDoor32Lines, true), kDoor32, kDoor32SysPlace);
    // Some boards leave the real name empty for callers known only by their alias.
    if (s.userName.empty()) s.userName = s.aliasName;
    // No port number: the line is a stream the BBS handed over, never a device to open.
    s.commPort = 1;
    s.useFossil = 1;
    s.displayOn = -1;
    LogonTimeFromClock(s, context);
  });
}

}  // namespace ct
