// SPDX-License-Identifier: MIT
// The machine's pay rule: the six reel symbols, the payout table and the payline evaluation.
#include "game/payout.h"

#include <algorithm>

#include "game/screens.h"

namespace ct {

namespace {

// Where a run must lie on the payline: all five reels, the leftmost reels or either end.
enum class Where { Whole, Left, LeftOrRight };

// One test of the table. gated: the end the table marks as gated (the right end of a
// LeftOrRight run, the only end of a Left run) is tried only while nothing has paid on
// this payline yet. The jackpot step pays the jackpot instead of odds.
struct PayStep {
  std::int16_t symbol;
  int run;
  Where where;
  bool gated;
  std::string_view odds;
  int multiplier;
  bool jackpot;
};

// In the order of evaluation; the steps of one symbol form its block, and the first
// step of a block that matches pays and ends the block.
constexpr PayStep kPayTable[] = {
    {1, 5, Where::Whole, false, "40 to 1", 40, false},
    {1, 4, Where::LeftOrRight, true, "30 to 1", 30, false},
    {1, 3, Where::LeftOrRight, true, "10 to 1", 10, false},
    {1, 2, Where::LeftOrRight, true, " 3 to 1", 3, false},
    {2, 5, Where::Whole, false, "30 to 1", 30, false},
    {2, 4, Where::LeftOrRight, true, "10 to 1", 10, false},
    {2, 3, Where::LeftOrRight, true, " 5 to 1", 5, false},
    {2, 2, Where::LeftOrRight, true, " 2 to 1", 2, false},
    {3, 5, Where::Whole, false, "20 to 1", 20, false},
    {3, 4, Where::Left, true, "15 to 1", 15, false},
    {3, 3, Where::Left, true, "10 to 1", 10, false},
    {4, 5, Where::Whole, false, "15 to 1", 15, false},
    {4, 4, Where::Left, true, "10 to 1", 10, false},
    {5, 5, Where::Whole, false, "25 to 1", 25, false},
    {6, 5, Where::Whole, false, "", 0, true},
};

bool RunAt(std::string_view pattern, std::int16_t symbol, int run, bool fromLeft) {
  if (pattern.size() != 5 || run < 0 || run > 5) return false;
  const char digit = static_cast<char>('0' + symbol);
  const auto length = static_cast<std::size_t>(run);
  const std::string_view part =
      fromLeft ? pattern.substr(0, length) : pattern.substr(pattern.size() - length);
  return std::all_of(part.begin(), part.end(), [digit](char c) { return c == digit; });
}

bool Matches(const PayStep& step, std::string_view pattern, bool lineWon) {
  const bool gateOpen = !(step.gated && lineWon);
  switch (step.where) {
    case Where::Whole:
      return RunAt(pattern, step.symbol, 5, true);
    case Where::Left:
      return gateOpen && RunAt(pattern, step.symbol, step.run, true);
    case Where::LeftOrRight:
      return RunAt(pattern, step.symbol, step.run, true) ||
             (gateOpen && RunAt(pattern, step.symbol, step.run, false));
  }
  return false;
}

void PayOdds(PaylineResult& result, const GameState& game, const PayStep& step) {
  const double win = game.lastBet * step.multiplier;
  result.paid[result.paidCount++] = {step.odds, step.multiplier, win, false};
  result.oddsText = std::string(step.odds);
  result.lineWon = true;
  result.pullWin = win;
  result.totalWinnings += win;
  result.bank += win;
  if (result.pullsPerGame < kMostPullsPerGame) {
    ++result.pullsPerGame;
    ++result.freePulls;
  }
}

void PayJackpot(PaylineResult& result, const GameState& game) {
  result.paid[result.paidCount++] = {"", 0, game.jackpot, true};
  result.bank += game.jackpot;
  result.jackpotWon = true;
}

}  // namespace

const Symbol& SymbolOf(int number) {
  return kSymbols[static_cast<std::size_t>(std::clamp(number, 1, 6) - 1)];
}

PaylineResult WorkOutPayline(const GameState& game, std::string_view patternText) {
  PaylineResult result;
  result.pullWin = game.pullWin;
  result.bank = game.bank;
  result.totalWinnings = game.totalWinnings;
  result.pullsPerGame = game.pullsPerGame;
  std::int16_t paidBlock = 0;
  for (const PayStep& step : kPayTable) {
    if (step.symbol == paidBlock || !Matches(step, patternText, result.lineWon)) continue;
    paidBlock = step.symbol;
    if (step.jackpot) {
      PayJackpot(result, game);
    } else {
      PayOdds(result, game, step);
    }
  }
  return result;
}

void ShowPaylineResult(const PaylineResult& result, int paylineNumber) {
  for (std::size_t i = 0; i < result.paidCount; ++i) {
    const PaidPattern& paid = result.paid[i];
    if (paid.jackpot) {
      ShowJackpotDisplay();
    } else {
      ShowPaylineWin(paylineNumber, std::string(paid.odds));
    }
  }
}

void EvaluatePayline(GameState& game, std::string_view patternText, int paylineNumber) {
  const PaylineResult result = WorkOutPayline(game, patternText);
  game.jackpotWon = result.jackpotWon;
  game.lineWon = result.lineWon;
  game.oddsText = result.oddsText;
  game.pullWin = result.pullWin;
  game.bank = result.bank;
  game.totalWinnings = result.totalWinnings;
  game.pullsPerGame = result.pullsPerGame;
  if (result.lineWon) {
    game.anyLineWon = true;
    if (paylineNumber == 2) game.line2Won = true;
    if (paylineNumber == 3) game.line3Won = true;
  }
  ShowPaylineResult(result, paylineNumber);
}

}  // namespace ct
