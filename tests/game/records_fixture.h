// SPDX-License-Identifier: MIT
// A visit set up for the records: local run, the data paths of SETUP.DAT, record builders.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "bbs/door_session.h"
#include "game/game_state.h"
#include "platform/platform.h"
#include "records/score_list.h"
#include "support/fixed_text.h"
#include "support/game_visit.h"
#include "support/observing_platform.h"

namespace ct::test {

// One PLAYERS.DAT record as the file holds it.
inline std::string PlayerRec(const std::string& name, const std::string& winnings,
                             const std::string& losses, const std::string& bank,
                             const std::string& date) {
  return Padded(name, 30) + Padded(winnings, 25) + Padded(losses, 25) + Padded(bank, 25) +
         Padded(date, 10);
}

// One HIGHROLL.DAT / BROKEBNK.DAT record.
inline std::string WinnerRec(const std::string& name, const std::string& amount,
                             const std::string& date) {
  return Padded(name, 30) + Padded(amount, 25) + Padded(date, 10);
}

// A ledger as years of callers leave it, with most amounts shared by many players: the
// starting bank, nothing, a few round sums, fractions and amounts as wide as the field.
inline std::vector<std::string> LedgerWithManyTies(int players, std::uint32_t seed) {
  std::mt19937 random(seed);
  const char* amounts[] = {"100000",
                           "0",
                           "",
                           "5000",
                           "5000.4",
                           "250000",
                           "1",
                           "12345678901234567890123",
                           "1234567890123456789012345",
                           "-5"};
  std::vector<std::string> records;
  for (int i = 0; i < players; ++i) {
    const std::string amount = random() % 4 == 0 ? std::to_string(random() % 100000)
                                                 : amounts[random() % std::size(amounts)];
    records.push_back(PlayerRec("Player " + std::to_string(i), "0", "0", amount, "03-17-1996"));
  }
  return records;
}

class RecordsTest : public ::testing::Test {
 protected:
  RecordsTest() {
    game.setup.dataPath = "data/";
    game.playersPath = "data/PLAYERS.DAT";
    game.highRollPath = "data/HIGHROLL.DAT";
    game.jackpotPath = "data/JACKPOT.DAT";
    game.brokeBankPath = "data/BROKEBNK.DAT";
    LocalStartUp(visit, "Jane Caller");
  }

  void WriteRecords(const std::string& relative, const std::vector<std::string>& records) {
    std::string bytes;
    for (const std::string& r : records) bytes += r;
    visit.WriteFile(relative, bytes);
  }

  static constexpr const char* kToday = "03-17-1996";

  GameVisit visit;
  GameState game;
};

}  // namespace ct::test
