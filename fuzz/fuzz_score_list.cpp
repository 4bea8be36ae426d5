// Fuzz target: the three score listings loaded and sorted from any PLAYERS.DAT, HIGHROLL.DAT
// and BROKEBNK.DAT.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "game/game_state.h"
#include "game/money.h"
#include "record_check.h"
#include "records/record_text.h"
#include "records/score_list.h"

namespace {

// The amount an entry is ranked by: the first 23 characters of its amount field.
double RankOf(const std::string& entry) {
  return ct::TextToNumber(ct::TrimBlanks(std::string_view(entry).substr(32, 23)));
}

// Best first: no entry ranks above the one before it (NaN ranks compare with nothing).
void CheckOrder() {
  const auto& entries = ct::scoreList.entries;
  for (const std::string& e : entries) {
    if (e.size() < 55) ct::fuzz::Broken("an entry shorter than its amount field");
    if (std::isnan(RankOf(e))) return;
  }
  for (std::size_t i = 1; i < entries.size(); ++i) {
    if (RankOf(entries[i]) > RankOf(entries[i - 1])) ct::fuzz::Broken("listing out of order");
  }
}

}  // namespace

// The input: PLAYERS.DAT, then optionally kNextFile and HIGHROLL.DAT, kNextFile and
// BROKEBNK.DAT; a file the input does not give holds the same bytes as PLAYERS.DAT.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ct::fuzz;
  const auto parts = SplitFiles(AsText(data, size), 3);
  DoorRun run;
  const char* files[] = {"data/PLAYERS.DAT", "data/HIGHROLL.DAT", "data/BROKEBNK.DAT"};
  for (std::size_t i = 0; i < 3; ++i) WriteScratchFile(files[i], parts[i < parts.size() ? i : 0]);

  ct::GameState game;
  game.playersPath = files[0];
  game.highRollPath = files[1];
  game.brokeBankPath = files[2];
  ct::scoreList = ct::ScoreList{};
  for (const ct::ListKind kind :
       {ct::ListKind::HighScores, ct::ListKind::HighRollers, ct::ListKind::BrokeTheBank}) {
    bool loaded = false;
    run.Guarded([&] {
      ct::LoadScoreList(game, kind);
      loaded = true;
    });
    if (!loaded) continue;
    if (ct::scoreList.hasEntries != !ct::scoreList.entries.empty()) Broken("hasEntries is wrong");
    CheckOrder();
    for (const std::string& e : ct::scoreList.entries) {
      (void)ct::ScoreEntryName(e);
      (void)ct::ScoreEntryAmount(e);
      (void)ct::ScoreEntryDate(e);
    }
  }
  return 0;
}
