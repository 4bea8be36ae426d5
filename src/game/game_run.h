// SPDX-License-Identifier: MIT
// What a run keeps besides the session record: the score listing and the reel generator.
#pragma once

#include <cstdint>
#include <functional>

#include "records/records.h"

namespace ct {

// The game's generator (SplitMix64) and the tests' seam in front of it.
struct ReelGenerator {
  std::uint64_t state = 0x853C49E6748FEA9BULL;
  // Where the reel shuffle takes its uniform numbers instead, when set.
  std::function<double()> uniformSource;
};

// One run's state above the session record. main creates one for the process and each test
// visit one of its own; it is installed from construction to destruction (the one it
// replaced comes back after it), so CurrentRun() and the records' Scores() reach it as Plat()
// reaches the platform.
class GameRun {
 public:
  GameRun();
  ~GameRun();
  GameRun(const GameRun&) = delete;
  GameRun& operator=(const GameRun&) = delete;

  ScoreList scoreList;
  ReelGenerator reels;

 private:
  GameRun* previous_;
};

GameRun& CurrentRun();

// Puts the whole run back as a fresh process has it: the session record (with the caller
// codec, the hidden screen and the kept PCBoard records), the carrier notification, the score
// listing and the reel generator with its seam.
void ResetRun();

}  // namespace ct
