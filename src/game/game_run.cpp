// SPDX-License-Identifier: MIT
// The run's state holder and the one reset.
#include "game/game_run.h"

#include <stdexcept>

#include "bbs/bbs.h"

namespace ct {

namespace {
// Runs form a stack through previous_: constructing one makes it current and points the records at
// its score list, and destroying it brings back the one before, so runs must end in reverse order
// of creation.
GameRun* installed = nullptr;
}

GameRun::GameRun() : previous_(installed) {
  installed = this;
  InstallScoreList(&scoreList);
}

GameRun::~GameRun() {
  installed = previous_;
  InstallScoreList(previous_ != nullptr ? &previous_->scoreList : nullptr);
}

GameRun& CurrentRun() {
  if (installed == nullptr) throw std::logic_error("no game run installed");
  return *installed;
}

void ResetRun() {
  ResetSession();
  GameRun& run = CurrentRun();
  run.scoreList = ScoreList{};
  run.reels = ReelGenerator{};
}

}  // namespace ct
