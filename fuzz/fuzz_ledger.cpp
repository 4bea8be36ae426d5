// SPDX-License-Identifier: MIT
// Fuzz target: the player ledger given any PLAYERS.DAT: load the caller, save him, read him back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "bbs/door_session.h"
#include "fuzz_support.h"
#include "game/game_state.h"
#include "game/player_files.h"
#include "record_check.h"
#include "records/ledger.h"
#include "records/record_layouts.h"

namespace {
constexpr const char* kPlayers = "data/PLAYERS.DAT";
constexpr const char* kJackpot = "data/JACKPOT.DAT";

// Both game states take the same paths, so that the second load reads the file the first one
// saved. The jackpot is set by hand, because the target deletes JACKPOT.DAT and never calls
// LoadJackpot itself.
void UsePaths(ct::GameState& game) {
  game.playersPath = kPlayers;
  game.jackpotPath = kJackpot;
  game.highRollPath = "data/HIGHROLL.DAT";
  game.brokeBankPath = "data/BROKEBNK.DAT";
  game.jackpot = 1000000;
}
}  // namespace

// The input: PLAYERS.DAT, then optionally kNextFile and the caller's name.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ct::fuzz;
  const auto parts = SplitFiles(AsText(data, size), 2);
  DoorRun run;
  // Removed so that a JACKPOT.DAT left by an earlier input cannot change what this one does, and a
  // finding reproduces.
  RemoveScratchFile(kJackpot);
  WriteScratchFile(kPlayers, parts[0]);
  // The fixed name stands in only when the second piece is missing; a piece that is there but
  // empty gives an empty name.
  ct::session.bbs.userName = parts.size() > 1 ? std::string(parts[1]) : "Jane Caller";

  ct::GameState game;
  UsePaths(game);
  bool loaded = false;
  run.Guarded([&] {
    ct::LoadPlayer(game);
    ct::CheckPlayedToday(game);
    loaded = true;
  });
  if (!loaded) return 0;

  bool saved = false;
  run.Guarded([&] {
    ct::SavePlayer(game);
    saved = true;
  });
  if (!saved) return 0;
  const std::string after = ReadScratchFile(kPlayers);
  // The record number is taken after the save, as LoadPlayer and SavePlayer left it.
  CheckOnlyRecordChanged(parts[0], after, ct::player_record::kSize,
                         static_cast<std::size_t>(game.player.recordNumber));

  ct::GameState again;
  UsePaths(again);
  run.Guarded([&] { ct::LoadPlayer(again); });
  if (again.player.isNewPlayer) Broken("the saved player is not found again");
  if (again.player.recordNumber != game.player.recordNumber) Broken("found at another record");
  for (const auto& [was, now] :
       {std::pair{game.bank, again.bank}, std::pair{game.totalWinnings, again.totalWinnings},
        std::pair{game.totalLosses, again.totalLosses}}) {
    // Zero amounts are exempt; a nonzero one that KeepsExactly accepts must come back equal.
    if (KeepsExactly(was) && was != 0 && was != now) Broken("an amount did not read back");
  }
  return 0;
}
