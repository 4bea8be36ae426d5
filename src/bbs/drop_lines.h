// Reading rules every drop-file reader shares: the existence check, lines, numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// Returns when session.dropFilePath names a file; otherwise shows "Error reading
// System File!!" on the local screen and ends in the trap with code 53 and place.
void CheckDropFile(int place);

// Reads up to maxLines lines (CR LF, LF or CR; a last line without an end counts;
// Ctrl-Z ends the file). Missing lines are empty. trim: leading and trailing blanks removed.
// A file that cannot be read raises the fault for its errno with place.
std::vector<std::string> ReadDropLines(const std::string& path, int maxLines, bool trim,
                                       int place);

// The number at the start of text after leading blanks (sign, digits, decimal part), else 0.
double NumericValue(std::string_view text);
// Rounded half to even into the field; a value that does not fit is the Overflow fault (6).
std::int16_t ToInt16(double value, int place);
std::int32_t ToInt32(double value, int place);

}  // namespace ct
