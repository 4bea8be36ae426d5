// The three score listings: loaded from their file, sorted, shown page by page.
#pragma once

#include <string>
#include <vector>

#include "game/game_state.h"

namespace ct {

enum class ListKind { HighScores, HighRollers, BrokeTheBank };

struct ScoreList {
  std::vector<std::string> entries;  // 68-character entries, best first
  bool hasEntries = false;
  bool bulletinMode = false;
};

// The listing shared by the menu and the bulletin writer for the whole run.
extern ScoreList scoreList;

void LoadScoreList(GameState& game, ListKind kind);
void ShowScoreList(ListKind kind);

}  // namespace ct
