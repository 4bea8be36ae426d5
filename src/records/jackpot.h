// The progressive jackpot in JACKPOT.DAT and the winners' files HIGHROLL.DAT and BROKEBNK.DAT.
#pragma once

#include <string>

#include "game/game_state.h"

namespace ct {

void ScrambleText(const std::string& key, std::string& text);
void LoadJackpot(GameState& game);
void SaveJackpot(GameState& game);
void AddHighRoller(GameState& game);
void AddBrokeTheBank(GameState& game);

}  // namespace ct
