// SPDX-License-Identifier: MIT
// The game's record files as a test reads them, their soundness checks, and the dates and
// amounts the door shows.
#pragma once

#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/drop_staging.h"
#include "platform/screen_model.h"

namespace ct::test {

// ---- the game's record files -----------------------------------------------------------

inline constexpr std::size_t kPlayerSize = 115;
inline constexpr std::size_t kJackpotSize = 33;
inline constexpr std::size_t kWinnerSize = 65;
inline constexpr std::string_view kJackpotKey = "TUMBL";

struct PlayerRow {
  std::string name;  // 30 bytes as stored
  std::string winnings, losses, bank, lastPlayed;
  double Bank() const;
  double Winnings() const;
  double Losses() const;
};

// One stored player record built from its fields (blank-padded).
std::string PlayerBytes(const std::string& name, double winnings, double losses, double bank,
                        const std::string& date);
std::vector<PlayerRow> ReadPlayers(const fs::path& file);
// The amount of JACKPOT.DAT's record 1, unscrambled; nothing when it is not a whole record
// tagged "1" holding a number.
std::optional<double> ReadJackpot(const fs::path& file);
// What is wrong with a record file: not a whole number of records, or a record whose fields
// do not read back (unprintable names, money fields that are not numbers, bad dates).
// Empty when the file is sound (or absent).
std::string RecordFileProblems(const fs::path& file);
// The same for every record file of a data directory.
std::string DataDirProblems(const fs::path& data);

// Dates and minutes as the door sees them: the local time now, mm-dd-yyyy, minutes since
// midnight.
std::tm LocalNow();
std::string TodayText();
int MinuteOfDay();
// Dollar amounts as the screens show them: "1,015,000" and the like; nothing when absent.
std::optional<double> ScreenMoney(const ScreenModel& screen, int row, int col, int width = 15);

}  // namespace ct::test
