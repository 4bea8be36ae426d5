// SPDX-License-Identifier: MIT
// The slot machine: bets, pulls, reel draws, settling and the end of a game.
#pragma once

#include <cstdint>
#include <functional>

#include "game/game_state.h"

namespace ct {

// Runs the machine on a freshly drawn machine screen with turn 1 until the game is over,
// then returns; Q saves the caller and leaves through the exit sequence instead.
void RunMachine(GameState& game);

// The non-zero money fields; withTurn also writes "<turn> of <pullsPerGame>".
void ShowValues(const GameState& game, bool withTurn);

// Draws one reel at (row, col): re-seeds from the time of day, shuffles the deck, shows
// the reel's animation and returns the drawn symbol (1..6).
int DrawReel(GameState& game, int row, int col);

// The end of a pull after payline 3, worked out from the figures in game.
struct PullSettlement {
  double stakeLost = 0;      // the bet when no payline paid, else 0
  double jackpotGrowth = 0;  // kJackpotGrowth unless the jackpot was hit
  double bank = 0;
  double totalLosses = 0;
  double jackpot = 0;
};
PullSettlement WorkOutSettlement(const GameState& game);

// After payline 3: the stake is lost when nothing paid; the jackpot grows unless hit.
// Only the figures change; the money fields are drawn afresh by ShowValues.
void SettlePull(GameState& game);

// Where the reel shuffle takes its uniform numbers in [0, 1). Empty: the game's own
// generator. Tests set a source to enumerate or force draws; ResetRun clears it.
void SetReelUniformSource(std::function<double()> source);
// Sets the whole state of the game's generator.
void SeedReelGenerator(std::uint64_t state);
std::uint64_t ReelGeneratorState();

}  // namespace ct
