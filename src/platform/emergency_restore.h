// SPDX-License-Identifier: MIT
// Terminal and line states that a dying process puts back from a signal handler.
#pragma once

#include <termios.h>

namespace ct {

// Remembers fd's state to be put back if the process dies of a signal: resetText is
// written to fd first (nullptr: nothing), then its termios (nullptr: left alone), then its
// file status flags (-1: left alone). Returns a slot for ReleaseEmergencyRestore, or -1.
int RegisterEmergencyRestore(int fd, const termios* saved, int savedFlags, const char* resetText);
void ReleaseEmergencyRestore(int slot);
// Puts every registered state back; async-signal-safe.
void RunEmergencyRestores();

}  // namespace ct
