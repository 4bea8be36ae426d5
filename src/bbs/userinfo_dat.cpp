// SPDX-License-Identifier: MIT
// USERINFO.DAT as a line table.
#include "bbs/userinfo_dat.h"

namespace ct {

namespace {

using namespace drop;
using S = BbsSaid;
using O = UserInfoFields;

constexpr LineRule<O> kUserInfo[] = {
    {1, in::Text<&S::userName>, out::Text<&S::userName>},
    {2, in::Text<&S::connectSpeedText>, out::Text<&S::connectSpeedText>},
    {3, in::Text<&O::callInfoText27>, out::Text<&O::callInfoText27>},
    {4, in::Text<&O::doorSysText39>, out::Text<&O::doorSysText39>},
    {5, in::YesFlag<&S::errorCorrecting, 1>, out::YesWhenSet<&S::errorCorrecting>},
    {6, in::LogonStamp, out::Text<&O::logonStampText>},
    {7, in::Text<&O::callInfoText10>, out::Text<&O::callInfoText10>},
    // Read as the time at start, written as the time left at the end.
    {8, in::Int16<&S::minutesLeftAtStart>, out::Number<&S::minutesLeft>},
    {9, in::Text<&O::userInfoText9>, out::Text<&O::userInfoText9>},
    {10, in::Int16<&O::userInfoNumber10>, out::Number<&O::userInfoNumber10>},
    {11, in::Int16<&O::userInfoNumber11>, out::Number<&O::userInfoNumber11>},
    {12, in::Text<&O::userInfoText12>, out::Text<&O::userInfoText12>},
    {13, in::Int16<&O::userInfoNumber13>, out::Number<&O::userInfoNumber13>},
    {14, in::Text<&O::callInfoText36>, out::Text<&O::callInfoText36>},
    {15, in::Text<&S::aliasName>, out::Text<&S::aliasName>},
    {16, in::Text<&O::userInfoText16>, out::Text<&O::userInfoText16>},
    {17, in::Int32<&O::userInfoNumber17>, out::Number<&O::userInfoNumber17>},
    {18, in::Int32<&O::userInfoNumber18>, out::Number<&O::userInfoNumber18>},
    {19, in::Text<&S::lastScanDate>, out::Trimmed<&S::lastScanDate>},
};
// Reading asks for kUserInfoLines lines and writing counts the table's rows; this keeps the two
// equal.
static_assert(NumberedInOrder(kUserInfo) && std::size(kUserInfo) == kUserInfoLines);

}  // namespace

// Presets nothing before the lines are applied, so fields without a rule keep the values of start.
ParsedDrop ParseUserInfoDat(std::string_view bytes, BbsSaid start) {
  return drop::Parse(std::move(start), O{}, [&](BbsSaid& s, O& o) {
    ApplyLines<O>(s, o, Lines(bytes, kUserInfoLines, true), kUserInfo, place::kUserInfoDat);
  });
}

std::string FormatUserInfoDat(const DoorSession& fields) {
  // The count is the whole table, as no line here is optional.
  return FormatLines<O>(fields.bbs, HeldOwn<O>(fields), kUserInfo, std::size(kUserInfo));
}

}  // namespace ct
