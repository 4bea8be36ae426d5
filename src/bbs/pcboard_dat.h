// SPDX-License-Identifier: MIT
// PCBOARD.DAT: the two lines the door reads from it.
#pragma once

#include <string_view>

#include "bbs/drop_fields.h"

namespace ct {

inline constexpr int kPcboardDatLines = 119;

// The USERS path and the sysop flag of a PCBOARD.DAT, filled into a copy of start; a file
// of fewer than 119 lines is the Input-past-end fault. PCBOARD.DAT is never written back.
ParsedDrop ParsePcboardDat(std::string_view bytes, BbsSaid start = {}, PcboardFields own = {});

}  // namespace ct
