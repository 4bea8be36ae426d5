// SPDX-License-Identifier: MIT
// Running the sysop's interactive shell and waiting for it, as system() would.
#pragma once

namespace ct {

// Runs $SHELL (else /bin/sh) with no command on ttyFd (-1: on the process's own standard
// streams) and waits for it. The terminal's interrupt keys are the shell's meanwhile.
// Returns the shell's exit status, 128 + the signal that ended it, or -1 when none ran.
int RunInteractiveShell(int ttyFd);

}  // namespace ct
