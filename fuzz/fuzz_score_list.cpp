// SPDX-License-Identifier: MIT
// Fuzz target: the three score listings loaded and sorted from any PLAYERS.DAT, HIGHROLL.DAT
// and BROKEBNK.DAT.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/money.h"
#include "base/record_text.h"
#include "fuzz_support.h"
#include "game/game_state.h"
#include "game/player_files.h"
#include "record_check.h"
#include "records/record_layouts.h"
#include "records/score_list.h"

namespace {

// The amount an entry is ranked by: the first 23 characters of its amount field.
double RankOf(const std::string& entry) {
  return ct::TextToNumber(ct::TrimBlanks(std::string_view(entry).substr(32, 23)));
}

struct Layout {
  std::size_t size;
  ct::FieldSpan name, amount, date;
};

// The listing as the door has always ordered it, built here from the file itself: every
// whole record with a nonzero amount, in file order, then for gaps 2^k-1 down to 1 passes of
// exchanges with the entry one gap ahead until a pass exchanges nothing. The door may sort
// faster, but equal amounts must come out in exactly this order.
std::vector<std::string> ReferenceListing(std::string_view file, const Layout& layout) {
  std::vector<std::string> entries;
  for (std::size_t at = 0; at + layout.size <= file.size(); at += layout.size) {
    const std::string_view record = file.substr(at, layout.size);
    if (ct::TextToNumber(ct::FieldText(record, layout.amount)) == 0) continue;
    entries.push_back(std::string(ct::FieldText(record, layout.name)) + "  " +
                      std::string(ct::FieldText(record, layout.amount)) + " " +
                      std::string(ct::FieldText(record, layout.date)));
  }
  const std::size_t count = entries.size();
  std::size_t gap = 1;
  while (gap <= count) gap *= 2;
  while (gap > 1) {
    gap = (gap - 1) / 2;
    for (bool exchanged = true; exchanged;) {
      exchanged = false;
      for (std::size_t j = 0; j + gap < count; ++j) {
        if (RankOf(entries[j + gap]) > RankOf(entries[j])) {
          std::swap(entries[j], entries[j + gap]);
          exchanged = true;
        }
      }
    }
  }
  return entries;
}

constexpr Layout kPlayers{ct::player_record::kSize, ct::player_record::kName,
                          ct::player_record::kBank, ct::player_record::kLastPlayed};
constexpr Layout kWinners{ct::winner_record::kSize, ct::winner_record::kName,
                          ct::winner_record::kAmount, ct::winner_record::kDate};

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
  ct::Scores() = ct::ScoreList{};
  for (const ct::ListKind kind :
       {ct::ListKind::HighScores, ct::ListKind::HighRollers, ct::ListKind::BrokeTheBank}) {
    bool loaded = false;
    run.Guarded([&] {
      ct::LoadScoreList(game, kind);
      loaded = true;
    });
    if (!loaded) continue;
    if (ct::Scores().hasEntries != !ct::Scores().entries.empty()) Broken("hasEntries is wrong");
    const std::size_t file = static_cast<std::size_t>(kind);
    const std::string_view bytes = parts[file < parts.size() ? file : 0];
    const std::vector<std::string> texts = ct::ScoreListTexts(0, ct::Scores().entries.size());
    if (texts != ReferenceListing(bytes, kind == ct::ListKind::HighScores ? kPlayers : kWinners)) {
      Broken("the listing differs from the fixed order");
    }
    for (const std::string& e : texts) {
      (void)ct::ScoreEntryName(e);
      (void)ct::ScoreEntryAmount(e);
      (void)ct::ScoreEntryDate(e);
    }
  }
  return 0;
}
