// SPDX-License-Identifier: MIT
// The three score listings: loaded from their file, sorted, shown page by page.
#include "records/score_list.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "base/base.h"
#include "bbs/bbs.h"
#include "door/door.h"
#include "records/record_file.h"
#include "records/record_layouts.h"

namespace ct {

namespace {

ScoreList* installedList = nullptr;

constexpr int kLoadLocation = 2410;

// Everything that differs between the three listings.
struct ListInfo {
  std::size_t recordSize;
  FieldSpan name;
  FieldSpan amount;
  FieldSpan date;
  std::string_view title;
  int titleCol;
  std::string_view amountHeading;
  std::string_view emptyMessage;
  int emptyCol;
  int emptyBlanks;
};

constexpr ListInfo kLists[] = {
    {player_record::kSize, player_record::kName, player_record::kBank, player_record::kLastPlayed,
     "H i g h   S c o r e s", 29, "Bank", "No player scores have been recorded.", 23, 36},
    {winner_record::kSize, winner_record::kName, winner_record::kAmount, winner_record::kDate,
     "H i g h   R o l l e r   L i s t", 26, "Jackpot",
     "Nobody has ever been a High Roller.  Will you be the first?", 11, 59},
    {winner_record::kSize, winner_record::kName, winner_record::kAmount, winner_record::kDate,
     "B r o k e   T h e   B a n k   L i s t", 23, "Winnings",
     "Nobody has ever broke the bank.  Will you be the first?", 13, 56},
};

const ListInfo& InfoFor(ListKind kind) {
  return kLists[static_cast<int>(kind)];
}

// Entry layout: name (30), two blanks, amount field (25), one blank, date (10).
constexpr std::size_t kNameAndGap = 32;
constexpr std::size_t kAmountPos = 32;
constexpr std::size_t kAmountWidth = 25;
constexpr std::size_t kSortKeyWidth = 23;
constexpr std::size_t kDatePos = 58;

constexpr int kFirstRow = 4;
constexpr int kLastRow = 21;
constexpr int kRowsPerPage = kLastRow - kFirstRow + 1;
constexpr int kMessageRow = 22;
constexpr int kTextColour = 13;
constexpr int kHeadingColour = 14;

std::string BuildEntry(const std::string& record, const ListInfo& info) {
  std::string entry;
  entry.reserve(68);
  entry += FieldText(record, info.name);
  entry += "  ";
  entry += FieldText(record, info.amount);
  entry += ' ';
  entry += FieldText(record, info.date);
  return entry;
}

// The amount an entry is ranked by: the first 23 characters of the amount field, which is
// what the listing has always compared.
double RankAmount(std::string_view record, const ListInfo& info) {
  const std::string_view field = FieldText(record, info.amount).substr(0, kSortKeyWidth);
  return TextToNumber(TrimBlanks(field));
}

// Descending by amount. The order of equal amounts, which players see and compare, is the
// one a fixed procedure gives: for gaps halving down from the first power of two above the
// count ((gap - 1) / 2 each time), exchange passes over entries a gap apart, repeated until a
// pass exchanges nothing. Such passes leave every chain of entries a gap apart in descending
// order with equal amounts as they stood, which is what an insertion sort of each chain
// does too, without the repeated passes. Only a strictly larger amount moves ahead: equal
// amounts never pass each other within a chain, but they do across chains, so the order of
// equal amounts depends on the whole list and no partial sort can give its first places.
void SortScoreEntries(std::vector<ScoreEntry>& entries) {
  const std::size_t count = entries.size();
  std::size_t gap = 1;
  while (gap <= count) gap *= 2;
  while (gap > 1) {
    gap = (gap - 1) / 2;
    if (gap == 0) break;
    for (std::size_t i = gap; i < count; ++i) {
      const ScoreEntry moving = entries[i];
      std::size_t j = i;
      for (; j >= gap && entries[j - gap].amount < moving.amount; j -= gap) {
        entries[j] = entries[j - gap];
      }
      entries[j] = moving;
    }
  }
}

// Stored names and dates are shown as they are, but a control byte in a damaged record must
// not reach the caller's terminal as a command.
std::string Printable(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) c = ' ';
  }
  return out;
}

void ShowEmptyMessage(const ListInfo& info) {
  DoorWrite(std::string(info.emptyMessage),
            {.fg = kTextColour, .row = kMessageRow, .col = info.emptyCol});
  DoorDelay(3);
  DoorWrite(std::string(static_cast<std::size_t>(info.emptyBlanks), ' '),
            {.fg = kTextColour, .row = kMessageRow, .col = info.emptyCol});
}

// A row of a later page is written over the earlier page's row, so its fields are padded with
// blanks out to the width the final blanking clears (columns 3 to 76): a shorter amount or
// name must not leave the earlier row's trailing characters standing beside it.
void ShowEntry(const std::string& entry, int row, bool overwriting) {
  constexpr std::size_t kNameAndAmountWidth = 58;  // columns 3 to 60
  constexpr std::size_t kDateWidth = 16;           // columns 61 to 76
  const double amount = RoundMoney(ScoreEntryAmount(entry), 0);
  std::string nameAndAmount = ScoreEntryName(entry) + "$" + FormatMoney(amount);
  std::string date = ScoreEntryDate(entry);
  if (overwriting) {
    if (nameAndAmount.size() < kNameAndAmountWidth) nameAndAmount.resize(kNameAndAmountWidth, ' ');
    if (date.size() < kDateWidth) date.resize(kDateWidth, ' ');
  }
  DoorWrite(nameAndAmount, {.fg = kTextColour, .row = row, .col = 3});
  DoorWrite(date, {.fg = kTextColour, .row = row, .col = 61});
}

}  // namespace

std::string ScoreEntryName(const std::string& entry) {
  return Printable(std::string_view(entry).substr(0, kNameAndGap));
}

double ScoreEntryAmount(const std::string& entry) {
  return TextToNumber(std::string_view(entry).substr(kAmountPos, kAmountWidth));
}

std::string ScoreEntryDate(const std::string& entry) {
  return Printable(std::string_view(entry).substr(kDatePos));
}

ScoreList& Scores() {
  if (installedList == nullptr) throw std::logic_error("no score list installed");
  return *installedList;
}

void InstallScoreList(ScoreList* list) {
  installedList = list;
}

std::vector<ScoreEntry> LoadScoreEntries(const std::string& path, ListKind kind) {
  const ListInfo& info = InfoFor(kind);
  std::vector<ScoreEntry> entries;
  {
    const LockedRecordFile file(path, info.recordSize, RecordAccess::Read, kLoadLocation);
    const std::int32_t count = file.Count();
    // At most one entry a record: one allocation of the final size, never a doubling copy.
    entries.reserve(static_cast<std::size_t>(count));
    for (std::int32_t n = 1; n <= count; ++n) {
      const std::string record = file.Read(n);
      // Players who lost everything or cashed out, and blank records, are not listed.
      if (TextToNumber(FieldText(record, info.amount)) == 0) continue;
      entries.push_back({RankAmount(record, info), n});
    }
  }
  SortScoreEntries(entries);
  return entries;
}

std::vector<std::string> ScoreEntryTexts(const std::string& path, ListKind kind,
                                         const std::vector<ScoreEntry>& entries, std::size_t first,
                                         std::size_t count) {
  const ListInfo& info = InfoFor(kind);
  std::vector<std::string> texts;
  if (first >= entries.size()) return texts;
  const std::size_t last = first + std::min(count, entries.size() - first);
  texts.reserve(last - first);
  const LockedRecordFile file(path, info.recordSize, RecordAccess::Read, kLoadLocation);
  for (std::size_t i = first; i < last; ++i) {
    texts.push_back(BuildEntry(file.Read(entries[i].record), info));
  }
  return texts;
}

void ReadScoreList(const std::string& path, ListKind kind) {
  ScoreList& scoreList = Scores();
  scoreList.entries.clear();
  scoreList.entries.shrink_to_fit();
  scoreList.path = path;
  scoreList.kind = kind;
  scoreList.hasEntries = false;
  scoreList.entries = LoadScoreEntries(path, kind);
  scoreList.hasEntries = !scoreList.entries.empty();
  if (!scoreList.hasEntries && !(kind == ListKind::HighScores && scoreList.bulletinMode)) {
    ShowEmptyMessage(InfoFor(kind));
  }
}

std::vector<std::string> ScoreListTexts(std::size_t first, std::size_t count) {
  const ScoreList& scoreList = Scores();
  return ScoreEntryTexts(scoreList.path, scoreList.kind, scoreList.entries, first, count);
}

void ShowScoreList(ListKind kind) {
  const ListInfo& info = InfoFor(kind);
  const ScoreList& scoreList = Scores();
  const std::size_t count = scoreList.entries.size();
  DoorClearScreen(0);
  DoorWrite(std::string(info.title), {.fg = kTextColour, .row = 1, .col = info.titleCol});
  DoorWrite("Name", {.fg = kHeadingColour, .row = 3, .col = 3});
  DoorWrite(std::string(info.amountHeading), {.fg = kHeadingColour, .row = 3, .col = 35});
  DoorWrite("Last Played", {.fg = kHeadingColour, .row = 3, .col = 61});
  int row = kFirstRow;
  constexpr auto kPage = static_cast<std::size_t>(kRowsPerPage);
  for (std::size_t first = 0; first < count; first += kPage) {
    // One page's records are read when the page is shown.
    const std::vector<std::string> page = ScoreListTexts(first, kPage);
    for (std::size_t k = 0; k < page.size(); ++k) {
      ShowEntry(page[k], row++, first > 0);
      if (row > kLastRow && first + k + 1 < count) {
        DoorPressEnterOrExit();
        if (UpperAscii(TrimBlanks(session.run.lastInput)) == "E") return;
        row = kFirstRow;
      }
    }
  }
  // Later pages overwrite earlier ones row by row; clear what the last page did not reach.
  if (count > kPage) {
    for (int r = row; r <= kLastRow; ++r) {
      DoorWrite(std::string(74, ' '), {.fg = kTextColour, .row = r, .col = 3});
    }
  }
  DoorPressEnter();
}

}  // namespace ct
