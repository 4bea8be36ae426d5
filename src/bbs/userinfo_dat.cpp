// USERINFO.DAT as a line table.
#include "bbs/userinfo_dat.h"

namespace ct {

namespace {

using namespace drop;
using S = DoorSession;

// Reads and writes USERINFO.DAT through a single table, in which each entry holds a line number,
// the rule that stores the line in a session and the one that rebuilds its text. ParseUserInfoDat
// splits the bytes and applies the first rule of each entry; FormatUserInfoDat uses the second.
// Keeping both in one entry stops the two directions from drifting apart.
constexpr LineRule kUserInfo[] = {
    {1, in::Text<&S::userName>, out::Text<&S::userName>},
    {2, in::Text<&S::connectSpeedText>, out::Text<&S::connectSpeedText>},
    {3, in::Text<&S::callInfoText27>, out::Text<&S::callInfoText27>},
    {4, in::Text<&S::doorSysText39>, out::Text<&S::doorSysText39>},
    {5, in::YesFlag<&S::errorCorrecting, 1>, out::YesWhenSet<&S::errorCorrecting>},
    {6, in::LogonStamp, out::Text<&S::logonStampText>},
    {7, in::Text<&S::callInfoText10>, out::Text<&S::callInfoText10>},
    // Read as the time at start, written as the time left at the end.
    {8, in::Int16<&S::minutesLeftAtStart>, out::Number<&S::minutesLeft>},
    {9, in::Text<&S::userInfoText9>, out::Text<&S::userInfoText9>},
    {10, in::Int16<&S::userInfoNumber10>, out::Number<&S::userInfoNumber10>},
    {11, in::Int16<&S::userInfoNumber11>, out::Number<&S::userInfoNumber11>},
    {12, in::Text<&S::userInfoText12>, out::Text<&S::userInfoText12>},
    {13, in::Int16<&S::userInfoNumber13>, out::Number<&S::userInfoNumber13>},
    {14, in::Text<&S::callInfoText36>, out::Text<&S::callInfoText36>},
    {15, in::Text<&S::aliasName>, out::Text<&S::aliasName>},
    {16, in::Text<&S::userInfoText16>, out::Text<&S::userInfoText16>},
    {17, in::Int32<&S::userInfoNumber17>, out::Number<&S::userInfoNumber17>},
    {18, in::Int32<&S::userInfoNumber18>, out::Number<&S::userInfoNumber18>},
    {19, in::Text<&S::lastScanDate>, out::Trimmed<&S::lastScanDate>},
};
// Ties the table to the number of lines the parser asks for, so adding an entry without raising
// kUserInfoLines stops the build.
static_assert(NumberedInOrder(kUserInfo) && std::size(kUserInfo) == kUserInfoLines);

}  // namespace

ParsedDrop ParseUserInfoDat(std::string_view bytes, DoorSession start) {
  // start is this function's own copy, so it can be moved on without touching the caller's
  // session.
  return drop::Parse(std::move(start), [&](S& s) {
    ApplyLines(s, Lines(bytes, kUserInfoLines, true), kUserInfo, place::kUserInfoDat);
  });
}

std::string FormatUserInfoDat(const DoorSession& fields) {
  // The whole table is written; no line is optional here.
  return FormatLines(fields, kUserInfo, std::size(kUserInfo));
}

}  // namespace ct
