// SPDX-License-Identifier: MIT
// Helpers for the game's tests: a local visit with its data files seeded, reels forced to
// given symbols, and the machine's fields and reels read back from the screen.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bbs/door_session.h"
#include "game/game_state.h"
#include "game/machine.h"
#include "game/payout.h"
#include "game/player_files.h"
#include "platform/platform.h"
#include "records/jackpot.h"
#include "support/fixed_text.h"
#include "support/game_visit.h"
#include "support/observing_platform.h"

namespace ct::test {

inline std::string Digits(double amount) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.0f", amount);
  return buf;
}

// One PLAYERS.DAT record as the ledger stores it.
inline std::string PlayerRecordBytes(const std::string& name, double bank, double winnings,
                                     double losses, const std::string& lastPlayed) {
  return Padded(name, 30) + Padded(Digits(winnings), 25) + Padded(Digits(losses), 25) +
         Padded(Digits(bank), 25) + Padded(lastPlayed, 10);
}

// The fake clock's day (03-17-1996) and the day before.
inline constexpr const char* kToday = "03-17-1996";
inline constexpr const char* kYesterday = "03-16-1996";

// Writes JACKPOT.DAT through the records' own store.
inline void SeedJackpot(Visit& visit, double amount) {
  visit.RunCode([amount] {
    GameState game;
    game.jackpotPath = "data/JACKPOT.DAT";
    game.jackpot = amount;
    SaveJackpot(game);
  });
}

// The local sysop ("SysOp") as a returning player, last seen yesterday.
inline void SeedSysop(Visit& visit, double bank, double winnings = 0, double losses = 0,
                      const std::string& lastPlayed = kYesterday) {
  visit.WriteFile("data/PLAYERS.DAT",
                  PlayerRecordBytes("SysOp", bank, winnings, losses, lastPlayed));
}

// A uniform source that makes the reels show the given paylines ("13524", fifteen reels
// per pull, payline 1 first), then reels that pay nothing. Each draw takes six numbers:
// the first swaps the wanted symbol into entry 1, the rest swap entries with themselves.
class ForcedReels {
 public:
  explicit ForcedReels(std::vector<std::string> paylines) {
    for (const std::string& line : paylines) {
      for (char c : line) symbols_.push_back(c - '0');
    }
  }
  void Install() {
    SetReelUniformSource([this] { return Next(); });
  }
  ~ForcedReels() { SetReelUniformSource(nullptr); }

 private:
  double Next() {
    if (step_ == 0) {
      int symbol = 0;
      if (!symbols_.empty()) {
        symbol = symbols_.front();
        symbols_.pop_front();
      } else {
        symbol = kNothing[filler_++ % 5];
      }
      value_ = symbol;
    }
    const int j = step_ == 0 ? value_ : step_ + 1;
    step_ = (step_ + 1) % 6;
    return (j - 1 + 0.5) / 6;
  }
  static constexpr int kNothing[5] = {1, 3, 5, 2, 4};  // 13524 pays nothing
  std::deque<int> symbols_;
  int step_ = 0;
  int value_ = 1;
  std::size_t filler_ = 0;
};

// The symbol a reel window shows, 0 when it shows none.
inline int SymbolShown(const ScreenModel& screen, int row, int col) {
  const std::string text = screen.Text(row, col, 6);
  for (const Symbol& s : kSymbols) {
    if (text == s.window) return s.number;
  }
  return 0;
}

// The five symbols of a payline as a pattern.
inline std::string PaylineShown(const ScreenModel& screen, int payline) {
  static constexpr int kRows[] = {7, 10, 13};
  static constexpr int kCols[] = {20, 29, 38, 47, 56};
  std::string pattern;
  for (int col : kCols)
    pattern += static_cast<char>('0' + SymbolShown(screen, kRows[payline - 1], col));
  return pattern;
}

// A money field as a person reads it: the digits from col on, commas dropped; -1 when blank.
inline double FieldShown(const ScreenModel& screen, int row, int col) {
  const std::string text = screen.Text(row, col, 19);
  std::string digits;
  for (char c : text) {
    if ((c >= '0' && c <= '9') || c == '-') {
      digits += c;
    } else if (c != ',') {
      break;
    }
  }
  return digits.empty() ? -1 : std::stod(digits);
}

// The machine's money fields and turn field, as shown.
struct MachineFields {
  double jackpot, bank, winnings, losses, lastBet;
  std::string turn;
};

inline std::string TrimmedRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || static_cast<unsigned char>(s.back()) == 0xDB))
    s.pop_back();
  return s;
}

inline MachineFields FieldsShown(const ScreenModel& screen) {
  return {FieldShown(screen, 4, 40),  FieldShown(screen, 20, 56),
          FieldShown(screen, 21, 25), FieldShown(screen, 22, 25),
          FieldShown(screen, 21, 56), TrimmedRight(screen.Text(20, 24, 8))};
}

// What a payline pays, computed the plain way from the rules of the pay table: for each
// symbol its longest anchored run; Cherry and Lemon pay on either end, Orange and Plum on
// the left only, Bell only five; after a first pay only Lemons' left runs may still pay.
struct LinePay {
  std::vector<int> multipliers;
  bool jackpot = false;
  std::string lastOdds;
};

inline LinePay ExpectedPay(const std::string& p) {
  LinePay pay;
  auto left = [&](char d, std::size_t n) { return p.substr(0, n) == std::string(n, d); };
  auto right = [&](char d, std::size_t n) { return p.substr(5 - n) == std::string(n, d); };
  bool won = false;
  auto paid = [&](int mult, const char* odds) {
    pay.multipliers.push_back(mult);
    pay.lastOdds = odds;
    won = true;
  };
  // Cherries
  if (left('1', 5))
    paid(40, "40 to 1");
  else if (left('1', 4) || right('1', 4))
    paid(30, "30 to 1");
  else if (left('1', 3) || right('1', 3))
    paid(10, "10 to 1");
  else if (left('1', 2) || right('1', 2))
    paid(3, " 3 to 1");
  // Lemons: the right end only while nothing has paid
  if (left('2', 5))
    paid(30, "30 to 1");
  else if (left('2', 4) || (!won && right('2', 4)))
    paid(10, "10 to 1");
  else if (left('2', 3) || (!won && right('2', 3)))
    paid(5, " 5 to 1");
  else if (left('2', 2) || (!won && right('2', 2)))
    paid(2, " 2 to 1");
  if (left('3', 5))
    paid(20, "20 to 1");
  else if (!won && left('3', 4))
    paid(15, "15 to 1");
  else if (!won && left('3', 3))
    paid(10, "10 to 1");
  if (left('4', 5))
    paid(15, "15 to 1");
  else if (!won && left('4', 4))
    paid(10, "10 to 1");
  if (left('5', 5)) paid(25, "25 to 1");
  pay.jackpot = p == "66666";
  return pay;
}

// A door session as a LOCAL start-up leaves it, for calling game code directly.
inline void LocalSession(Visit& visit) {
  LocalStartUp(visit, "SysOp");
  session.bbs.firstName = "SysOp";
  session.startup.bbsName = "Local";
}

// Every distinct text seen on one row of the local screen during a visit.
class RowWatcher {
 public:
  // Watchers stack: each wraps the platform installed before it and puts it back.
  RowWatcher(Visit& visit, int row)
      : visit_(visit), row_(row), previous_(Plat()), platform_(previous_, [this] { Look(); }) {
    InstallPlatform(&platform_);
  }
  ~RowWatcher() { InstallPlatform(&previous_); }
  // How many times the row came to read text (outer blanks aside).
  int TimesSeen(const std::string& text) const {
    const auto it = times_.find(text);
    return it == times_.end() ? 0 : it->second;
  }

 private:
  void Look() {
    std::string text = visit_.localScreen().RowText(row_);
    const auto first = text.find_first_not_of(' ');
    text = first == std::string::npos ? ""
                                      : text.substr(first, text.find_last_not_of(' ') - first + 1);
    if (text != last_) {
      if (!text.empty()) ++times_[text];
      last_ = text;
    }
  }
  Visit& visit_;
  int row_;
  Platform& previous_;
  ObservingPlatform platform_;
  std::map<std::string, int> times_;
  std::string last_;
};

}  // namespace ct::test
