// SPDX-License-Identifier: MIT
// CALLINFO.BBS: the line table, read and written.
#pragma once

#include <string>
#include <string_view>

#include "bbs/drop_fields.h"

namespace ct {

inline constexpr int kCallInfoLines = 36;

// The fields of a CALLINFO.BBS, filled into a copy of start.
ParsedDrop ParseCallInfoBbs(std::string_view bytes, BbsSaid start = {});
// Every line rebuilt from the fields.
std::string FormatCallInfoBbs(const DoorSession& fields);

}  // namespace ct
