// The fatal-error trap: the banner on the local screen, the log line, the end of the run.
#pragma once

#include <string>

namespace ct {

const char* DoorErrorText(int code);
[[noreturn]] void DoorErrorTrap(int code, int location);
// Large letters from the door's own 8x8 font, drawn into the local screen model.
void DoorBigText(const std::string& text, const std::string& fill, int row, int col, int attribute);

}  // namespace ct
