// SPDX-License-Identifier: MIT
// The record files at 100,000 players: finding the last one, the sorted high-score list and the
// two bulletins, timed in-process.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bbs/door_session.h"
#include "figures.h"
#include "game/game_state.h"
#include "game/player_files.h"
#include "records/bulletins.h"
#include "records/ledger.h"
#include "records/score_list.h"
#include "support/game_visit.h"

namespace ct::bench {

namespace {

// The goal texts in the figures are written out separately, so a change here has to be made there
// too.
constexpr double kGoalMs = 100;

// Cuts or pads to exactly width: "abc" at 5 becomes "abc" and two blanks.
std::string Field(const std::string& text, std::size_t width) {
  std::string f = text.substr(0, width);
  f.resize(width, ' ');
  return f;
}

std::string PlayerName(int n) {
  char buf[32];
  // Zero padding keeps the names equally long up to 999,999 players: 7 gives "Player 000007".
  std::snprintf(buf, sizeof buf, "Player %06d", n);
  return buf;
}

// A ledger as years of callers leave it: a quarter still on the starting bank (equal amounts,
// which the listing's sort must keep in its order), a few with nothing left, the rest spread
// over the whole range.
std::string Ledger(int players) {
  std::string file;
  // One record is 30 + 25 + 25 + 25 + 10 = 115 bytes, with no separator, so the column widths
  // alone mark where a field starts.
  file.reserve(static_cast<std::size_t>(players) * 115);
  // A fixed start gives the same ledger in every run. It must not be 0, since shifts and
  // exclusive-ors would then yield 0 forever.
  std::uint64_t state = 0x9E3779B97F4A7C15ULL;
  const auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (int n = 1; n <= players; ++n) {
    const std::uint64_t r = next();
    std::uint64_t bank = 0;
    // Of the 20 remainders one leaves nothing and five leave 100000, the quarter with equal
    // amounts; the other fourteen take the spread.
    switch (r % 20) {
      case 0:
        bank = 0;
        break;
      case 1:
      case 2:
      case 3:
      case 4:
      case 5:
        bank = 100000;
        break;
      default:
        // At most 999999999998, twelve digits, well inside the 25 of its column.
        bank = (r >> 8) % 999999999999ULL;
    }
    file += Field(PlayerName(n), 30);
    file += Field(std::to_string((r >> 16) % 50000000), 25);
    file += Field(std::to_string((r >> 24) % 50000000), 25);
    file += Field(std::to_string(bank), 25);
    file += Field("03-16-1996", 10);
  }
  return file;
}

double TimeMs(const std::function<void()>& fn) {
  const auto start = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace

void RecordFigures(const Settings& settings, std::vector<Figure>& figures) {
  ct::test::GameVisit visit;
  // Written once, outside the timed code; every repeat works on this file.
  visit.WriteFile("data/PLAYERS.DAT", Ledger(settings.players));
  GameState game;
  game.setup.dataPath = "data/";
  game.playersPath = "data/PLAYERS.DAT";
  game.highRollPath = "data/HIGHROLL.DAT";
  game.jackpotPath = "data/JACKPOT.DAT";
  game.brokeBankPath = "data/BROKEBNK.DAT";
  const std::string count = std::to_string(settings.players);

  std::vector<double> findMs, listMs, bulletinMs;
  bool foundLast = true;
  std::size_t listed = 0;
  for (int i = 0; i < settings.repeats; ++i) {
    // The last name in the file, so a search from the front has to pass all the other records.
    session.bbs.userName = PlayerName(settings.players);
    findMs.push_back(TimeMs([&] { visit.RunCode([&] { LoadPlayer(game); }); }));
    // One miss in any repeat is enough to fail the figure; record numbers are expected to count
    // from 1.
    foundLast =
        foundLast && !game.player.isNewPlayer && game.player.recordNumber == settings.players;

    // Set in every pass, so that the list does not depend on the mode the pass before left behind.
    Scores().bulletinMode = false;
    listMs.push_back(
        TimeMs([&] { visit.RunCode([&] { LoadScoreList(game, ListKind::HighScores); }); }));
    // Taken before WriteBulletins runs, so it is the count of the list just timed; the last pass's
    // count is shown.
    listed = Scores().entries.size();

    bulletinMs.push_back(TimeMs([&] { visit.RunCode([&] { WriteBulletins(game); }); }));
  }
  const bool bulletinsThere = visit.Exists("data/HIGH15.ANS") && visit.Exists("data/HIGH15.ASC");

  const double find = Median(findMs), list = Median(listMs), bulletins = Median(bulletinMs);
  // The time of a search that missed would mean nothing, so "not found" and a failure take its
  // place.
  figures.push_back({"PLAYERS.DAT of " + count + ": finding the last player (LoadPlayer)",
                     foundLast ? Millis(find) : "not found", "< 100 ms",
                     foundLast ? Below(find, kGoalMs) : Verdict::Fail});
  figures.push_back({"PLAYERS.DAT of " + count + ": high-score list loaded and sorted (" +
                         std::to_string(listed) + " listed)",
                     Millis(list), "< 100 ms", Below(list, kGoalMs)});
  figures.push_back({"PLAYERS.DAT of " + count + ": both bulletins (WriteBulletins)",
                     bulletinsThere ? Millis(bulletins) : "not written", "< 100 ms",
                     bulletinsThere ? Below(bulletins, kGoalMs) : Verdict::Fail});
}

}  // namespace ct::bench
