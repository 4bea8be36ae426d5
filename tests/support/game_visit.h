// SPDX-License-Identifier: MIT
// The scripted visit of the whole game: the runtime's visit with the run's own GameRun, playing
// the real main flow.
#pragma once

#include <string>

#include "game/game_run.h"
#include "support/visit.h"

namespace ct::test {

class GameVisit : public Visit {
 public:
  // The visit's directory and platform, and a fresh run: its own GameRun, and everything else
  // ResetRun puts back.
  GameVisit();

  // Runs the visit with this command tail; returns the exit status.
  int Run(const std::string& commandTail = "LOCAL");

  GameRun run;
};

}  // namespace ct::test
