// SPDX-License-Identifier: MIT
// One 400-byte record of PCBoard's USERS file: the field table, read and written.
#pragma once

#include <string>
#include <string_view>

#include "bbs/drop_fields.h"
#include "bbs/pcboard_fields.h"

namespace ct {

// The fields of the caller's USERS record, filled into a copy of start.
ParsedDrop ParseUsersRecord(std::string_view record, PcboardKind kind, BbsSaid start = {},
                            PcboardFields own = {});
// The record that was read with the fields the write-back carries put into it.
std::string FormatUsersRecord(const DoorSession& fields, std::string original);
// The record read for a number beyond the file's end (or below 1): blank texts, zero numbers.
std::string EmptyUsersRecord();

}  // namespace ct
