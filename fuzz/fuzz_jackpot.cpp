// SPDX-License-Identifier: MIT
// Fuzz target: the jackpot store given any JACKPOT.DAT: load it, save it, read it back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "game/game_state.h"
#include "game/player_files.h"
#include "record_check.h"
#include "records/jackpot.h"
#include "records/record_layouts.h"

namespace {
constexpr const char* kJackpot = "data/JACKPOT.DAT";
}  // namespace

// The input is the whole file, and each stage needs the one before: a load or save that does not
// finish ends the run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ct::fuzz;
  const std::string_view input = AsText(data, size);
  DoorRun run;
  WriteScratchFile(kJackpot, input);

  ct::GameState game;
  game.jackpotPath = kJackpot;
  bool loaded = false;
  // The flag is set last, so it stays false when LoadJackpot does not return normally.
  run.Guarded([&] {
    ct::LoadJackpot(game);
    loaded = true;
  });
  if (!loaded) return 0;

  bool saved = false;
  run.Guarded([&] {
    ct::SaveJackpot(game);
    saved = true;
  });
  if (!saved) return 0;
  CheckOnlyRecordChanged(input, ReadScratchFile(kJackpot), ct::jackpot_record::kSize, 1);

  // A second, fresh state, so that the amount compared comes from the saved file and not from the
  // first load.
  ct::GameState again;
  again.jackpotPath = kJackpot;
  run.Guarded([&] { ct::LoadJackpot(again); });
  // A jackpot that KeepsExactly turns down may read back different without a finding.
  if (KeepsExactly(game.jackpot) && again.jackpot != game.jackpot) {
    Broken("the jackpot did not read back");
  }
  return 0;
}
