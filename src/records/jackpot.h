// The progressive jackpot in JACKPOT.DAT and the winners' files HIGHROLL.DAT and BROKEBNK.DAT.
#pragma once

#include <string>
#include <string_view>

#include "game/game_state.h"

namespace ct {

// The jackpot amount is stored scrambled with a key of five upper-case letters. The sysop may
// set another key in the environment variable CHERRY_JACKPOT_KEY (every node must use the
// same one, and a JACKPOT.DAT written with one key does not read back with another); a value
// that is not five upper-case letters is ignored in favour of the default.
inline constexpr std::string_view kJackpotKeyVariable = "CHERRY_JACKPOT_KEY";
inline constexpr std::string_view kDefaultJackpotKey = "TUMBL";
std::string JackpotKey();

// Exclusive-or with the key repeated; its own inverse. The text keeps its length.
void ScrambleText(const std::string& key, std::string& text);
void LoadJackpot(GameState& game);
void SaveJackpot(GameState& game);
void AddHighRoller(GameState& game);
void AddBrokeTheBank(GameState& game);

}  // namespace ct
