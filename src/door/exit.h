// Ending a visit: goodbye, drop-file write-back, line closed, process ended.
#pragma once

#include <string>

namespace ct {

[[noreturn]] void DoorExit(const std::string& mode);
// True when the command line holds the word LOCAL (a word of its own, any case).
bool CommandLineSaysLocal();

}  // namespace ct
