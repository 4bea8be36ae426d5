// SPDX-License-Identifier: MIT
// The game's state handed to the record files and taken back from them.
#include "game/player_files.h"

#include <memory>

#include "base/base.h"
#include "bbs/bbs.h"
#include "records/records.h"

namespace ct {

namespace {

// Carries the caller's figures between GameState and a PlayerRecord, and passes the paths and
// jackpot fields of GameState on to the record functions. Those share their names with the
// functions here; the argument lists tell the overloads apart. RecordOf gathers the record for
// saving and for the played-today test, and LoadPlayer copies the same seven fields back.
PlayerRecord RecordOf(const GameState& game) {
  PlayerRecord record;
  record.name = game.player.name;
  record.lastPlayed = game.player.lastPlayed;
  record.recordNumber = game.player.recordNumber;
  record.isNewPlayer = game.player.isNewPlayer;
  record.bank = game.bank;
  record.totalWinnings = game.totalWinnings;
  record.totalLosses = game.totalLosses;
  return record;
}

const std::string& ListPath(const GameState& game, ListKind kind) {
  switch (kind) {
    case ListKind::HighRollers:
      return game.highRollPath;
    case ListKind::BrokeTheBank:
      return game.brokeBankPath;
    // High scores have no path of their own here; they use the players' file returned after the
    // switch.
    case ListKind::HighScores:
      break;
  }
  return game.playersPath;
}

}  // namespace

void LoadPlayer(GameState& game) {
  // A ledger that cannot be read leaves the player marked as found, as it always has.
  game.player.isNewPlayer = false;
  const PlayerRecord record = ReadPlayerRecord(game.playersPath);
  game.player.name = record.name;
  game.player.lastPlayed = record.lastPlayed;
  game.player.recordNumber = record.recordNumber;
  game.player.isNewPlayer = record.isNewPlayer;
  game.bank = record.bank;
  game.totalWinnings = record.totalWinnings;
  game.totalLosses = record.totalLosses;
}

void CheckPlayedToday(GameState& game) {
  // Another run (another node, another connection of a door server) may be playing this
  // caller's game now, or may have ended one since this run read the ledger: the claim
  // answers the first, the caller's record read again the second. A refused run never
  // starts a game, so it never saves its own older figures over that game's.
  auto claim =
      std::make_shared<CallerClaim>(ClaimCallersGame(game.playersPath, session.bbs.userName));
  if (!claim->held()) {
    game.player.playedToday = true;
    return;
  }
  LoadPlayer(game);
  game.player.playedToday = PlayedToday(RecordOf(game));
  if (!game.player.playedToday) game.callerClaim = std::move(claim);
}

void EndCallersGame(GameState& game) {
  game.callerClaim.reset();
}

void SavePlayer(GameState& game) {
  PlayerRecord record = RecordOf(game);
  WritePlayerRecord(game.playersPath, record, game.jackpotPath, game.jackpot, game.jackpotBase);
  game.player.recordNumber = record.recordNumber;
}

void LoadJackpot(GameState& game) {
  ReadJackpotFile(game.jackpotPath, game.jackpot, game.jackpotBase);
}

void SaveJackpot(GameState& game) {
  WriteJackpotFile(game.jackpotPath, game.jackpot, game.jackpotBase);
}

void ResetJackpot(GameState& game) {
  // Changes memory only; the file follows at the next SaveJackpot or SavePlayer.
  game.jackpot = kJackpotAfterWin;
  game.jackpotBase.reset();
}

void AddHighRoller(GameState& game) {
  AppendHighRoller(game.highRollPath, game.player.name, game.jackpot);
}

void AddBrokeTheBank(GameState& game) {
  AppendBrokeTheBank(game.brokeBankPath, game.player.name, game.bank);
}

void LoadScoreList(GameState& game, ListKind kind) {
  ReadScoreList(ListPath(game, kind), kind);
}

void WriteBulletins(GameState& game) {
  WriteBulletinFiles(BulletinPlaces{game.playersPath, game.setup.dataPath,
                                    game.setup.ansiBulletinCopyTo, game.setup.asciiBulletinCopyTo});
}

}  // namespace ct
