// SPDX-License-Identifier: MIT
// TRIBBS.SYS: the line table, read and written, and the lines after it passed through.
#pragma once

#include <string>
#include <string_view>

#include "bbs/drop_fields.h"

namespace ct {

inline constexpr int kTriBbsLines = 18;
// Newer TriBBS versions write a few lines more; they are passed back untouched.
inline constexpr int kTriBbsExtraLines = 32;

// The fields of a TRIBBS.SYS, filled into a copy of start; the lines after the 18 the door
// knows go to tribbsExtraLines.
ParsedDrop ParseTriBbsSys(std::string_view bytes, const DropContext& context, BbsSaid start = {});
// The 18 lines rebuilt from the fields, then tribbsExtraLines as they were read.
std::string FormatTriBbsSys(const DoorSession& fields);

}  // namespace ct
