// SPDX-License-Identifier: MIT
// USERINFO.DAT, which Wildcat! writes beside a DOOR.SYS: the line table, read and written.
#pragma once

#include <string>
#include <string_view>

#include "bbs/drop_fields.h"

namespace ct {

inline constexpr int kUserInfoLines = 19;

// The fields of a USERINFO.DAT, filled into a copy of start (its values replace those of
// the DOOR.SYS read before it).
ParsedDrop ParseUserInfoDat(std::string_view bytes, BbsSaid start = {});
// Every line rebuilt from the fields.
std::string FormatUserInfoDat(const DoorSession& fields);

}  // namespace ct
