// Door start-up: command line, door configuration file, drop file, line opened.
#pragma once

namespace ct {

void DoorStartup();
// True when the command line holds word (separated by blanks, any case).
bool CommandLineHasWord(const char* word);

}  // namespace ct
