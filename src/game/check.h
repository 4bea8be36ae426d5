// SPDX-License-Identifier: MIT
// `cherrytumbler --check DOOR.CFG [WORD...]`: what a visit started with that command line would
// find, read as the visit reads it, as the user the check runs as, with nothing written.
#pragma once

#include <string>

namespace ct {

// Prints the report on standard output; 0 when a visit would start, 1 otherwise. The words
// are the visit's own command line after the program's name (the door configuration file
// first, or LOCAL).
int RunDoorCheck(const std::string& commandTail);

}  // namespace ct
