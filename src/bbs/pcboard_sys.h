// SPDX-License-Identifier: MIT
// PCBOARD.SYS record 1: the field table, read and written.
#pragma once

#include <string>
#include <string_view>

#include "bbs/drop_fields.h"
#include "bbs/pcboard_fields.h"

namespace ct {

// The fields of a PCBOARD.SYS record (its first 128 bytes; missing bytes read as NUL),
// filled into a copy of start; kind says which drop file the BBS named.
ParsedDrop ParsePcboardSys(std::string_view record, PcboardKind kind, BbsSaid start = {},
                           PcboardFields own = {});
// The record that was read with the fields the write-back carries put into it.
std::string FormatPcboardSys(const DoorSession& fields, std::string original, PcboardKind kind);

}  // namespace ct
