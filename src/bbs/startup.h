// Door start-up: command line, door configuration file, drop file, line opened.
#pragma once

namespace ct {

void DoorStartup();
// True when the command line holds word (separated by blanks, any case).
bool CommandLineHasWord(const char* word);
// A start-up failure is about to be shown: the local screen goes to the sysop's terminal now
// if start-up has not attached it yet (the process's own terminal when the standard streams
// cannot be the caller's, else CHERRY_LOCAL_TTY), and no caller is served from here on.
void ShowStartupFault();

}  // namespace ct
