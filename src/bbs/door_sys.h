// SPDX-License-Identifier: MIT
// DOOR.SYS: the line table, read and written.
#pragma once

#include <string>
#include <string_view>

#include "bbs/drop_fields.h"

namespace ct {

inline constexpr int kDoorSysLines = 52;

// The fields of a DOOR.SYS, filled into a copy of start, and its DoorSysFields.
ParsedDrop ParseDoorSys(std::string_view bytes, const DropContext& context, BbsSaid start = {});
// The DOOR.SYS the write-back hands the BBS: every line rebuilt from the session and the
// DoorSysFields it holds (nothing of the file that was read is kept, so it needs none of its
// bytes).
std::string FormatDoorSys(const DoorSession& fields);

}  // namespace ct
