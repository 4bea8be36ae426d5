// The three score listings: loaded from their file, sorted, shown page by page.
#pragma once

#include <string>
#include <vector>

namespace ct {

enum class ListKind { HighScores, HighRollers, BrokeTheBank };

struct ScoreList {
  std::vector<std::string> entries;  // 68-character entries, best first
  bool hasEntries = false;
  bool bulletinMode = false;
};

// The listing shared by the menu and the bulletin writer for the whole run. Its storage is
// the run's (the game's GameRun installs it); Scores() throws when none is installed.
ScoreList& Scores();
void InstallScoreList(ScoreList* list);

// Builds the list afresh from the kind's file (every record with a nonzero amount), best
// first; an empty list shows its message on the menu screen, except for the high scores
// once bulletinMode is set.
void LoadScoreList(const std::string& path, ListKind kind);
void ShowScoreList(ListKind kind);

// The pieces of an entry as the listing and the bulletins show them: the name with its two
// trailing blanks (32 characters), the amount, and the date.
std::string ScoreEntryName(const std::string& entry);
double ScoreEntryAmount(const std::string& entry);
std::string ScoreEntryDate(const std::string& entry);

}  // namespace ct
