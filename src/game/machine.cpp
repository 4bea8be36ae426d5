// SPDX-License-Identifier: MIT
// The slot machine: bets, pulls, reel draws, settling and the end of a game.
#include "game/machine.h"

#include <algorithm>
#include <string>
#include <utility>

#include "base/base.h"
#include "bbs/bbs.h"
#include "door/door.h"
#include "game/game_run.h"
#include "game/main_flow.h"
#include "game/payout.h"
#include "game/player_files.h"
#include "game/screens.h"
#include "platform/platform.h"
#include "records/records.h"

namespace ct {

namespace {

// ---- the generator ------------------------------------------------------------------

// A 64-bit counter stepped by an odd constant and mixed on output (SplitMix64), kept by the
// run. The re-seed from the time of day replaces the high half of the state and keeps the
// low half, which keeps moving, so two reels re-seeded within one clock tick still draw
// independently.
double NextGeneratorUniform() {
  std::uint64_t& generatorState = CurrentRun().reels.state;
  generatorState += 0x9E3779B97F4A7C15ULL;
  std::uint64_t z = generatorState;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  z ^= z >> 31;
  return static_cast<double>(z >> 11) * 0x1.0p-53;
}

void ReseedFromTimeOfDay() {
  // Milliseconds of the day: the seconds of the wall clock and the monotonic clock's
  // fraction of a second.
  const auto ms = static_cast<std::uint32_t>(SecondsOfDayNow()) * 1000u +
                  static_cast<std::uint32_t>(Plat().clock().MonotonicMs() % 1000);
  std::uint64_t& generatorState = CurrentRun().reels.state;
  generatorState = (static_cast<std::uint64_t>(ms) << 32) | (generatorState & 0xFFFFFFFFULL);
}

double NextUniform() {
  const std::function<double()>& uniformSource = CurrentRun().reels.uniformSource;
  return uniformSource ? uniformSource() : NextGeneratorUniform();
}

// ---- fields -------------------------------------------------------------------------

constexpr int kFieldFg = 15, kFieldBg = 7;
constexpr int kBetRow = 17, kBetCol = 45;

struct MoneyField {
  double GameState::*value;
  int row, col;
};

// In the order they are written.
constexpr MoneyField kMoneyFields[] = {
    {&GameState::jackpot, 4, 40},      {&GameState::lastBet, 21, 56},
    {&GameState::bank, 20, 56},        {&GameState::totalWinnings, 21, 25},
    {&GameState::totalLosses, 22, 25},
};

void BlankBetField(int width) {
  DoorWrite(std::string(static_cast<std::size_t>(width), ' '),
            {.row = kBetRow, .col = kBetCol, .newLine = true});
}

// The message, three seconds, then blanks over it.
void FlashMessage(GameMessage message) {
  ShowMessage(message);
  DoorDelay(3);
  BlankMessage(message);
}

// ---- one pass -----------------------------------------------------------------------

enum class BetAnswer { Accepted, Refresh };

// Reads until a bet is accepted (turn raised, lastBet set) or R asks for a refresh.
BetAnswer ReadBet(GameState& game) {
  for (;;) {
    DoorInput({.maxLen = 10, .promptFg = 13, .row = kBetRow, .col = kBetCol});
    const std::string answer = session.run.lastInput;
    if (answer.empty()) continue;
    const std::string command = UpperAscii(TrimBlanks(answer));
    if (command == "Q") {
      SavePlayer(game);
      RunExitSequence(game);
    }
    if (command == "R") return BetAnswer::Refresh;

    const double amount = RoundMoney(TextToNumber(answer), 0);
    if (amount > game.jackpot) {
      FlashMessage(GameMessage::BetAboveJackpot);
      BlankBetField(16);
      continue;
    }
    if (amount <= 0) {
      BlankBetField(15);
      continue;
    }
    ++game.turn;
    game.lastBet = amount;
    if (game.lastBet > game.bank) {
      --game.turn;
      FlashMessage(GameMessage::BetAboveBank);
      BlankBetField(16);
      continue;
    }
    return BetAnswer::Accepted;
  }
}

void WinJackpot(GameState& game) {
  DoorClearScreen(0);
  DrawJackpotAnnouncement();
  DoorPressEnter();
  AddHighRoller(game);  // lowers a jackpot above the lists' largest amount first
  game.bank = 0;
  game.totalWinnings = 0;
  game.totalLosses = 0;
  SavePlayer(game);
  ResetJackpot(game);  // the jackpot paid here is not to be brought back by another node
  SaveJackpot(game);
}

void Pull(GameState& game) {
  ClearPullMarks(game);
  AnimateLever();
  game.anyLineWon = false;
  game.line2Won = false;
  game.line3Won = false;
  for (int line = 1; line <= 3; ++line) {
    auto& symbols = game.paylines[static_cast<std::size_t>(line - 1)];
    std::string pattern;
    for (std::size_t reel = 0; reel < kReelColumns.size(); ++reel) {
      const int symbol =
          DrawReel(game, kPaylineRows[static_cast<std::size_t>(line - 1)], kReelColumns[reel]);
      symbols[reel] = static_cast<std::int16_t>(symbol);
      pattern += static_cast<char>('0' + symbol);
    }
    EvaluatePayline(game, pattern, line);
    if (line == 3) SettlePull(game);
    if (game.jackpotWon) {
      WinJackpot(game);
      return;
    }
  }
}

// The game-over tests in their order; true when the game is over.
bool GameIsOver(GameState& game) {
  if (game.jackpotWon) return true;
  if (game.bank <= 0) {
    ShowMessage(GameMessage::LostAllMoney);
    ShowValues(game, false);
    DoorDelay(3);
    BlankMessage(GameMessage::LostAllMoney);
    SavePlayer(game);
    return true;
  }
  if (game.bank >= kBrokeTheBank) {
    DoorClearScreen(0);
    DrawBrokeTheBankAnnouncement();
    DoorPressEnter();
    AddBrokeTheBank(game);  // records the lists' largest amount
    game.bank = 0;
    game.totalWinnings = 0;
    game.totalLosses = 0;
    SavePlayer(game);
    return true;
  }
  if (game.turn == game.pullsPerGame + 1) {
    ShowMessage(GameMessage::TurnsUsedUp);
    ShowValues(game, false);
    DoorDelay(3);
    BlankMessage(GameMessage::TurnsUsedUp);
    SavePlayer(game);
    return true;
  }
  return false;
}

}  // namespace

void SetReelUniformSource(std::function<double()> source) {
  CurrentRun().reels.uniformSource = std::move(source);
}
void SeedReelGenerator(std::uint64_t state) {
  CurrentRun().reels.state = state;
}
std::uint64_t ReelGeneratorState() {
  return CurrentRun().reels.state;
}

void ShowValues(const GameState& game, bool withTurn) {
  for (const MoneyField& field : kMoneyFields) {
    const double value = game.*field.value;
    if (value == 0) continue;
    DoorWrite(
        std::string(15, ' '),
        {.fg = kFieldFg, .bg = kFieldBg, .row = field.row, .col = field.col, .newLine = true});
    DoorWrite(
        FormatMoney(RoundMoney(value, 0)),
        {.fg = kFieldFg, .bg = kFieldBg, .row = field.row, .col = field.col, .newLine = true});
  }
  if (withTurn) {
    DoorWrite(std::to_string(game.turn) + " of " + std::to_string(game.pullsPerGame),
              {.fg = 1, .bg = 7, .row = 20, .col = 24, .newLine = true});
  }
}

int DrawReel(GameState& game, int row, int col) {
  ReseedFromTimeOfDay();
  auto& deck = game.symbolDeck;
  for (std::int16_t i = 1; i <= 6; ++i) deck[static_cast<std::size_t>(i)] = i;
  for (std::size_t i = 1; i <= 6; ++i) {
    const double r = NextUniform();
    // j runs over the whole deck at every step: that is what gives the symbols their odds.
    const auto j = static_cast<std::size_t>(std::clamp(1 + static_cast<int>(6 * r), 1, 6));
    std::swap(deck[i], deck[j]);
  }
  const int drawn = deck[1];
  AnimateReel(row, col, drawn);
  return drawn;
}

PullSettlement WorkOutSettlement(const GameState& game) {
  PullSettlement settled{
      .bank = game.bank, .totalLosses = game.totalLosses, .jackpot = game.jackpot};
  if (!game.anyLineWon) {
    settled.stakeLost = game.lastBet;
    settled.totalLosses += game.lastBet;
    settled.bank -= game.lastBet;
  }
  if (!game.jackpotWon) {
    settled.jackpotGrowth = kJackpotGrowth;
    settled.jackpot += kJackpotGrowth;
  }
  return settled;
}

void SettlePull(GameState& game) {
  const PullSettlement settled = WorkOutSettlement(game);
  game.bank = settled.bank;
  game.totalLosses = settled.totalLosses;
  game.jackpot = settled.jackpot;
}

void RunMachine(GameState& game) {
  for (;;) {
    ShowValues(game, true);
    if (ReadBet(game) == BetAnswer::Refresh) {
      DoorClearScreen(0);
      DrawMachineScreen();
      continue;
    }
    Pull(game);
    if (GameIsOver(game)) return;
    BlankBetField(15);
  }
}

}  // namespace ct
