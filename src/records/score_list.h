// SPDX-License-Identifier: MIT
// The three score listings: loaded from their file, sorted, shown page by page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ct {

enum class ListKind { HighScores, HighRollers, BrokeTheBank };

// One listed record: the amount it is ranked by and its number in the file. The text is read
// from the file when it is shown, so a list of a million players stays small.
struct ScoreEntry {
  double amount;
  std::int32_t record;
};

struct ScoreList {
  std::vector<ScoreEntry> entries;  // best first
  std::string path;                 // the file the entries were loaded from
  ListKind kind = ListKind::HighScores;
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
void ReadScoreList(const std::string& path, ListKind kind);
void ShowScoreList(ListKind kind);
// The 68-character texts of the list's entries [first, first + count), from its file.
std::vector<std::string> ScoreListTexts(std::size_t first, std::size_t count);

// The pieces of an entry's text (name, two blanks, amount field, one blank, date) as the
// listing and the bulletins show them: the name with its two trailing blanks (32
// characters), the amount, and the date.
std::string ScoreEntryName(const std::string& entry);
double ScoreEntryAmount(const std::string& entry);
std::string ScoreEntryDate(const std::string& entry);

// Every record of the kind's file with a nonzero amount, best first, in the listing's order.
std::vector<ScoreEntry> LoadScoreEntries(const std::string& path, ListKind kind);
// The 68-character texts of entries[first, first + count) (fewer at the end of the list), read
// from the file under one lock.
std::vector<std::string> ScoreEntryTexts(const std::string& path, ListKind kind,
                                         const std::vector<ScoreEntry>& entries, std::size_t first,
                                         std::size_t count);

}  // namespace ct
