// SPDX-License-Identifier: MIT
// The fatal-error trap: the banner on the local screen, the log line, the end of the run.
#pragma once

#include <string>
#include <string_view>

namespace ct {

const char* ErrorText(int code);
// detail: what failed and on which file, for the line on standard error.
[[noreturn]] void ErrorTrap(int code, int location, const std::string& detail = "");
// Appends the trap's line for code and location to JAMBWERK.ERR; a log that cannot be
// written is passed over.
void LogError(int code, int location);
// One line about a fatal fault for whoever started the door (a BBS's log, a sysop's shell),
// as "cherrytumbler: " + text. Never written where standard error is the caller's own line;
// held back until the terminal is given back where standard error is a terminal, so that it
// lands below the local screen instead of inside it.
void ReportFault(std::string_view text);
// The same for a line as it stands, without the program's name.
void ReportLine(std::string_view line);
// Writes the lines held back; called once the sysop's terminal has been left as found.
void FlushFaultReports();
// Large letters from the door's own 8x8 font, drawn into the local screen model.
void BigText(const std::string& text, const std::string& fill, int row, int col, int attribute);

}  // namespace ct
