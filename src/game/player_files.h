// SPDX-License-Identifier: MIT
// The game's side of the record files: what the game hands the ledger, the jackpot, the score
// lists and the bulletins, and what it copies back into its state.
#pragma once

#include "game/game_state.h"
#include "records/records.h"

namespace ct {

void LoadPlayer(GameState& game);
// Admits the caller's game (playedToday false) only when this run holds the caller's claim
// and the caller's record, read again now, shows no game today; the claim is then kept in
// game.callerClaim until EndCallersGame.
void CheckPlayedToday(GameState& game);
// The game has ended and been saved: other runs may look at the caller's day again.
void EndCallersGame(GameState& game);
// Writes the player's record, then the jackpot.
void SavePlayer(GameState& game);

void LoadJackpot(GameState& game);
void SaveJackpot(GameState& game);
// This game's caller has won: the jackpot starts again at 1,000,000, and the next save
// replaces the jackpot that was paid, with whatever other nodes added to it meanwhile.
void ResetJackpot(GameState& game);
void AddHighRoller(GameState& game);
void AddBrokeTheBank(GameState& game);

void LoadScoreList(GameState& game, ListKind kind);
void WriteBulletins(GameState& game);

}  // namespace ct
