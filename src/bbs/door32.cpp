// DOOR32.SYS as a line table: the connection, the caller, the level, the time and the node.
#include "bbs/door32.h"

#include "bbs/door_session.h"
#include "bbs/drop_fields.h"
#include "bbs/drop_lines.h"

namespace ct {

namespace {

using drop::Int16;
using drop::Int32;
using drop::LineRule;
using drop::Text;
using S = DoorSession;

constexpr int kDoor32Lines = 11;

void PortSpeed(const std::string& text, int) {
  session.portSpeedText = text;
  session.connectSpeedText = text;
}

void RecordNumber(const std::string& text, int place) {
  session.userRecordNumber = ToInt16(NumericValue(text), place);
  session.isSysop = session.userRecordNumber == 1 ? 1 : 0;
}

// 0 is plain ASCII; 1 ANSI, and the higher numbers (Avatar, RIP, ...) all speak ANSI.
void Emulation(const std::string& text, int) {
  session.graphicsText = text;
  session.graphicsOn = NumericValue(text) >= 1 ? std::int16_t{-1} : 0;
}

constexpr LineRule kDoor32[] = {
    {1, Int16<&S::callerCommType>},
    {2, Int32<&S::callerHandle>},
    {3, PortSpeed},
    {4, Text<&S::dropBbsName>},
    {5, RecordNumber},
    {6, Text<&S::userName>},
    {7, Text<&S::aliasName>},
    {8, Int32<&S::securityLevel>},
    {9, Int16<&S::minutesLeftAtStart>},
    {10, Emulation},
    {11, Int16<&S::nodeNumber>},
};

}  // namespace

void ReadDoor32Sys() {
  session.dropFileKind = DropFileKind::Door32Sys;
  CheckDropFile(kDoor32SysPlace);
  const auto lines = ReadDropLines(session.dropFilePath, kDoor32Lines, true, kDoor32SysPlace);
  drop::ApplyLines(lines, kDoor32, kDoor32SysPlace);
  // Some boards leave the real name empty for callers known only by their alias.
  if (session.userName.empty()) session.userName = session.aliasName;
  // No port number: the line is a stream the BBS handed over, never a device to open.
  session.commPort = 1;
  session.useFossil = 1;
  session.displayOn = -1;
  drop::LogonTimeFromClock();
}

}  // namespace ct
