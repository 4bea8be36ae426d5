// The machine's pay rule: the six reel symbols, the payout table and the payline evaluation.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "game/game_state.h"

namespace ct {

// A reel symbol: its number (the digit of a pattern), its six-character window text and
// the PC colour it is written in.
struct Symbol {
  std::int16_t number;
  std::string_view name;
  std::string_view window;
  int colour;
};

inline constexpr std::array<Symbol, 6> kSymbols = {{
    {1, "Cherry", "Cherry", 4},
    {2, "Lemon", "Lemon ", 14},
    {3, "Orange", "Orange", 12},
    {4, "Plum", " Plum ", 9},
    {5, "Bell", " Bell ", 11},
    {6, "Seven", " =7=  ", 15},
}};

// The symbol of number 1..6; a number outside is clamped into that range.
const Symbol& SymbolOf(int number);

// A game never grows beyond this many pulls through free pulls.
inline constexpr std::int16_t kMostPullsPerGame = 35;

// Pays every pattern that patternText (five digits, left reel first) shows on payline
// 1, 2 or 3: bank, winnings, free pulls, odds text and marks; the jackpot on 66666.
void EvaluatePayline(GameState& game, std::string_view patternText, int paylineNumber);

}  // namespace ct
