// SPDX-License-Identifier: MIT
// The visit from start to end: start-up, the ANSI gate, title, menu, machine, exit.
#pragma once

#include <string>

#include "game/game_state.h"

namespace ct {

// Runs one whole visit on the installed platform; returns the exit status.
int RunCherrytumbler(const std::string& commandTail);

// The orderly end of a visit: exit box, bulletins, the BBS's graphics setting back, DoorExit.
[[noreturn]] void RunExitSequence(GameState& game);

}  // namespace ct
