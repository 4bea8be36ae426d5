// SPDX-License-Identifier: MIT
// The sysop's two-row status bar and its key help, drawn on the local screen only.
#pragma once

namespace ct {

// Recomputes the minute counts; draws the caller data when displayOn is -1. Returns minutesLeft.
int DoorStatusLine();
void DoorStatusHelp();
// The minute accounting alone (used by DoorStatusLine).
void DoorComputeTimes();

}  // namespace ct
