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
// Sets the jackpot this node shows from JACKPOT.DAT, and counts this game's change from it.
void LoadJackpot(GameState& game);
// Under the file's lock: what is stored now plus this game's change since the load or the
// last save, so that growth saved by other nodes meanwhile is kept and a jackpot another node
// has paid out is not brought back. After this game's own win (ResetJackpot), or in a game
// that never loaded the jackpot, the jackpot it holds is stored as it stands. The shown
// jackpot is left as this node's own.
void SaveJackpot(GameState& game);
// This game's caller has won: the jackpot starts again at 1,000,000, and the next save
// replaces the jackpot that was paid, with whatever other nodes added to it meanwhile.
void ResetJackpot(GameState& game);
void AddHighRoller(GameState& game);
void AddBrokeTheBank(GameState& game);

}  // namespace ct
