// SPDX-License-Identifier: MIT
// The machine's pay rule: the six reel symbols, the payout table and the payline evaluation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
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

// One pattern paid on a payline: the odds of the table, or the jackpot.
struct PaidPattern {
  std::string_view odds;  // the seven-character odds text; empty for the jackpot
  int multiplier = 0;     // 0 for the jackpot
  double amount = 0;      // what it adds to the bank
  bool jackpot = false;
};

// What one payline pays and the figures of the game after it; nothing drawn, nothing stored.
struct PaylineResult {
  // In the order paid; each symbol's block pays at most once.
  std::array<PaidPattern, kSymbols.size()> paid{};
  std::size_t paidCount = 0;
  int freePulls = 0;  // one per odds paid while the game is below kMostPullsPerGame
  bool lineWon = false;
  bool jackpotWon = false;
  std::string oddsText;  // the odds of the last pattern paid at odds
  double pullWin = 0;    // that pattern's win; as before when none paid at odds
  double bank = 0;
  double totalWinnings = 0;
  std::int16_t pullsPerGame = 0;
};

// The pay of patternText (five digits, left reel first) by the payout table, from the
// stake and the figures in game.
PaylineResult WorkOutPayline(const GameState& game, std::string_view patternText);

// The odds and blinking marks of each paid pattern on its payline, or the jackpot display.
void ShowPaylineResult(const PaylineResult& result, int paylineNumber);

// Pays every pattern that patternText shows on payline 1, 2 or 3: works it out, keeps the
// figures and flags in game, then shows it.
void EvaluatePayline(GameState& game, std::string_view patternText, int paylineNumber);

}  // namespace ct
