// SPDX-License-Identifier: MIT
// Reading rules every drop-file reader shares: lines, numbers, clock and date texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// TrimBlanks and UpperAscii: the one definition the record files use as well.
#include "base/base.h"

namespace ct {

// Place numbers of the readers (the trap switches to local mode for some of them).
namespace place {
inline constexpr int kCallInfoBbs = 20;
inline constexpr int kDoorSys = 30;
inline constexpr int kDorInfoDef = 40;
inline constexpr int kGtUserBbs = 45;
inline constexpr int kPcboardSys = 50;
inline constexpr int kTriBbsSys = 73;
inline constexpr int kUserInfoDat = 75;
inline constexpr int kSfDoorsDat = 120;
}  // namespace place

// The path to open for a name: as written when it exists, else the same file name
// looked up case-insensitively in its directory; the original when neither is found.
std::string ResolveDropPath(const std::string& path);

// One line of a start-up failure on standard error, where the BBS logs what its door says
// (never onto the caller's own line; see ReportLine).
void ReportToStandardError(std::string_view line);

// Reads up to maxLines lines (CR LF, LF or CR; a last line without an end counts;
// Ctrl-Z ends the file). Missing lines are empty. trim: leading and trailing blanks removed.
// The path is looked up as ResolveDropPath does.
// A file that cannot be read raises the fault for its errno with place, a path that is no
// regular file (a device, a FIFO, a directory) fault 75; bytes past the first 64 MiB of a
// runaway file are not read. A line longer than 32767 bytes is damage: Out of String Space
// (14) naming the line, raised before more of it is held. A hang-up or an end signal while it
// reads ends the run.
std::vector<std::string> ReadDropLines(const std::string& path, int maxLines, bool trim, int place);
// The same; present receives how many of the maxLines lines the file really has.
std::vector<std::string> ReadDropLines(const std::string& path, int maxLines, bool trim, int place,
                                       int& present);
// The bytes of the file from its start as far as its first maxLines lines go (the whole
// piece read last included), looked up, capped and faulted as ReadDropLines does.
std::string ReadDropBytes(const std::string& path, int maxLines, int place);
// Splits bytes already in memory by the same rules (no file, no faults).
std::vector<std::string> SplitDropLines(std::string_view bytes, int maxLines, bool trim,
                                        int& present);

// The number at the start of text after leading blanks (sign, digits, decimal part), else 0.
// A number too long for a double gives plus or minus infinity (which no field holds).
double NumericValue(std::string_view text);
// Rounded half to even into the field; a value that does not fit is the Overflow fault (6).
std::int16_t ToInt16(double value, int place);
std::int32_t ToInt32(double value, int place);

// Minutes since midnight of a logon time such as "14:20": the numbers of its first two and
// its last two characters. "02:15 PM", "2:15pm" and "14:20:33" are read as the clock times
// they are, so a 12-hour or seconds form does not give a wrong minute.
std::int16_t ClockTextMinutes(std::string_view text);

// A date at the start of text written month, day, year with "/" or "-" between, one or two
// digits for month and day and two or four for the year, as MM-DD-YY; nothing otherwise.
std::optional<std::string> ShortDateText(std::string_view text);

// The current time of day as hh:mm.
std::string ClockHhMm();

}  // namespace ct
