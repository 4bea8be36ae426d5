// SPDX-License-Identifier: MIT
// DORINFOx.DEF: the line table, read and written.
#pragma once

#include <string>
#include <string_view>

#include "bbs/drop_fields.h"

namespace ct {

inline constexpr int kDorInfoLines = 13;

// The fields of a DORINFOx.DEF, filled into a copy of start; the x of the name in
// context.path is the node.
ParsedDrop ParseDorInfoDef(std::string_view bytes, const DropContext& context, BbsSaid start = {});
// Every line rebuilt from the fields; line 13 only when it has a text.
std::string FormatDorInfoDef(const DoorSession& fields);

}  // namespace ct
