// SPDX-License-Identifier: MIT
// GTUSER.BBS: one line cut at its blanks.
#pragma once

#include <string_view>

#include "bbs/drop_fields.h"

namespace ct {

// The fields of a GTUSER.BBS, filled into a copy of start; the time left counts from the
// logon time to context.minuteOfDay. GTUSER.BBS is never written back.
ParsedDrop ParseGtUserBbs(std::string_view bytes, const DropContext& context, BbsSaid start = {});

}  // namespace ct
