// Write-back of the PCBoard kinds: the USERS record, PCBOARD.SYS and USERS.SYS.
#pragma once

#include <cstdint>
#include <string_view>

namespace ct {

// Kind 1: the caller's USERS record, then PCBOARD.SYS.
void WritePcboardSys();
// Kind 2: the caller's USERS record, PCBOARD.SYS, then USERS.SYS in its layout.
void WriteUsersSys();

// PCBoard's day number of a date (15 March 1994 is 34407).
std::int32_t PcboardDayNumber(int year, int month, int day);
// The day number of a YYMMDD date; 0 (no date) when the text holds no month and day.
std::int32_t YymmddDayNumber(std::string_view yymmdd);

}  // namespace ct
