// SPDX-License-Identifier: MIT
// The game's state for the whole run, shared by the machine, the pay table and the records.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace ct {

class CallerClaim;

// SETUP.DAT as read: where the data lives and where the bulletins are copied.
struct SetupFile {
  std::string dataPath;
  std::string ansiBulletinCopyTo;
  std::string asciiBulletinCopyTo;
};

// The caller's ledger state for the run.
struct CurrentPlayer {
  std::string name;        // as stored (30 characters with padding) or the caller's name
  std::string lastPlayed;  // as stored, or today's date for a new player
  std::int32_t recordNumber = 0;
  bool isNewPlayer = false;
  bool playedToday = false;
};

struct GameState {
  double bank = 0;
  double totalWinnings = 0;
  double totalLosses = 0;
  double pullWin = 0;
  // The jackpot as this node sees it: shown, bet against and paid on a win. Other nodes grow
  // and pay the same stored jackpot meanwhile, so a save does not store this figure but
  // applies this game's change, jackpot - jackpotBase, to what JACKPOT.DAT holds by then.
  double jackpot = 0;
  // The figure this game's change is counted from: the jackpot as loaded, then as it stood at
  // the last save. Empty before any load and after this game's own win: the jackpot this
  // game then holds replaces whatever is stored.
  std::optional<double> jackpotBase;
  double lastBet = 0;
  std::int16_t turn = 1;
  std::int16_t pullsPerGame = 25;
  bool playedThisSession = false;
  bool jackpotWon = false;
  bool lineWon = false;
  std::string oddsText;
  bool anyLineWon = false;
  bool line2Won = false;
  bool line3Won = false;

  std::array<std::int16_t, 7> symbolDeck{};               // entries 1..6
  std::array<std::array<std::int16_t, 5>, 3> paylines{};  // drawn symbols, left reel first

  // This run's claim on the caller's game, held from the admitted P to the end of the game:
  // while it is held no other run of the same data directory starts this caller's game.
  std::shared_ptr<CallerClaim> callerClaim;

  SetupFile setup;
  std::string playersPath, highRollPath, jackpotPath, brokeBankPath;
  CurrentPlayer player;
};

}  // namespace ct
