// SPDX-License-Identifier: MIT
// SFDOORS.DAT: the line table, read and written.
#pragma once

#include <string>
#include <string_view>

#include "bbs/drop_fields.h"

namespace ct {

inline constexpr int kSfDoorsLines = 33;

// The fields of an SFDOORS.DAT, filled into a copy of start; the date and the logon time
// come from the context's clock, where the file has none.
ParsedDrop ParseSfDoorsDat(std::string_view bytes, const DropContext& context, BbsSaid start = {});
// Every line rebuilt from the fields; line 33 only when it has a text.
std::string FormatSfDoorsDat(const DoorSession& fields);

}  // namespace ct
