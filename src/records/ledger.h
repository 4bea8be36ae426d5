// SPDX-License-Identifier: MIT
// The player ledger PLAYERS.DAT: finding, creating and saving the caller's record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "records/caller_claim.h"

namespace ct {

// The caller's entry in the ledger, as it is found and as it is taken back.
struct PlayerRecord {
  std::string name;        // as stored (30 characters with padding) or the caller's name
  std::string lastPlayed;  // as stored, or today's date for a new player
  std::int32_t recordNumber = 0;
  bool isNewPlayer = false;
  double bank = 0;
  double totalWinnings = 0;
  double totalLosses = 0;
};

// The record of the caller (session.bbs.userName), or a new player's with the starting bank.
PlayerRecord ReadPlayerRecord(const std::string& playersPath);
// True for a player of the ledger whose last game was today.
bool PlayedToday(const PlayerRecord& player);
// The claim file beside the ledger at playersPath: PLAYERS.LCK for PLAYERS.DAT.
std::string CallerClaimPath(const std::string& playersPath);
// The claim on the game of the caller named callerName (the BBS's spelling; matched as the
// ledger matches names) for the ledger at playersPath: a byte of its claim file. Never waits;
// held() false when another run plays that game.
CallerClaim ClaimCallersGame(const std::string& playersPath, std::string_view callerName);
// Writes the player's record (a new player is placed first, which sets recordNumber), then the
// jackpot (as WriteJackpotFile does).
void WritePlayerRecord(const std::string& playersPath, PlayerRecord& player,
                       const std::string& jackpotPath, double jackpot,
                       std::optional<double>& jackpotBase);

}  // namespace ct
