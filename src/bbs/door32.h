// SPDX-License-Identifier: MIT
// DOOR32.SYS, the drop file of BBS software that hands its doors a socket: the line table.
#pragma once

#include <string_view>

#include "bbs/drop_fields.h"

namespace ct {

// Place number of the DOOR32.SYS reader (for its missing-file trap and its Overflow faults).
inline constexpr int kDoor32SysPlace = 110;
inline constexpr int kDoor32Lines = 11;

// The fields of a DOOR32.SYS, filled into a copy of start. The caller is always on a stream
// (FOSSIL-like mode): the handle of line 2 when start-up finds it an open socket, else the
// standard streams. DOOR32.SYS is never written back.
ParsedDrop ParseDoor32Sys(std::string_view bytes, const DropContext& context, BbsSaid start = {});

}  // namespace ct
