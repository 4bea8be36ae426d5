// The visit from start to end: start-up, the ANSI gate, title, menu, machine, exit.
#pragma once

#include <string>

namespace ct {

// Runs one whole visit on the installed platform; returns the exit status.
int RunCherrytumbler(const std::string& commandTail);

}  // namespace ct
