// SPDX-License-Identifier: MIT
// USERS.SYS record 1: the field table, read and written, in the layout its version gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bbs/drop_fields.h"
#include "bbs/pcboard_fields.h"

namespace ct {

// How many bytes of USERS.SYS the door reads and writes back: the long layout (with the
// alias) from version 1500 on, else the short one.
std::size_t UsersSysLayout(std::string_view record);
// The fields of a USERS.SYS record, filled into a copy of start.
ParsedDrop ParseUsersSys(std::string_view record, BbsSaid start = {}, PcboardFields own = {});
// The record that was read with the fields the write-back carries put into it; clockHhMm
// is the time of the call it records.
std::string FormatUsersSys(const DoorSession& fields, std::string original,
                           std::string_view clockHhMm);

// PCBoard's day number of a date (15 March 1994 is 34407).
std::int32_t PcboardDayNumber(int year, int month, int day);
// The day number of a YYMMDD date; 0 (no date) when the text holds no month and day.
std::int32_t YymmddDayNumber(std::string_view yymmdd);

}  // namespace ct
