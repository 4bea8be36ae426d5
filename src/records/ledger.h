// The player ledger PLAYERS.DAT: finding, creating and saving the caller's record.
#pragma once

#include "game/game_state.h"

namespace ct {

void LoadPlayer(GameState& game);
void CheckPlayedToday(GameState& game);
// Writes the player's record, then the jackpot.
void SavePlayer(GameState& game);

}  // namespace ct
