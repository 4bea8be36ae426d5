// SPDX-License-Identifier: MIT
// The scripted visit of the whole game.
#include "support/game_visit.h"

#include "game/main_flow.h"

namespace ct::test {

GameVisit::GameVisit() {
  ResetRun();
}

int GameVisit::Run(const std::string& commandTail) {
  return RunCherrytumbler(commandTail);
}

}  // namespace ct::test
