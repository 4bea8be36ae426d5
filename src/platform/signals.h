// SPDX-License-Identifier: MIT
// The door's signal handling: broken pipes ignored, hang-up and termination taken as carrier
// loss, fatal signals putting the terminal back before the process dies.
#pragma once

namespace ct {

void InstallSignalHandlers();
// Readable whenever a signal wants the program's attention; every wait of the platform
// includes it, so a signal never waits for a timeout to be acted on.
int SignalWakeFd();
// Empties the wake pipe; true when the local terminal was resized since the last call.
bool DrainSignalWake();

}  // namespace ct
