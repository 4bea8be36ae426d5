// SPDX-License-Identifier: MIT
// The pay table: what each payline pattern pays, the free pulls, the odds text and the marks.
#include "game/payout.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "door/output.h"
#include "game/game_fixture.h"
#include "game/screens.h"

namespace ct {
namespace {

using test::GameVisit;
using test::Visit;

// The mark's character is the same whether a line paid or not; only its colour and blinking
// change.
constexpr std::uint8_t kMarkChar = 0xFE;

// One payline and its full effect on a fresh game of 25 pulls, where the limit of 35 is out of
// reach.
struct PayCase {
  const char* pattern;
  int multiplierSum;  // bank and winnings grow by the stake times this
  int freePulls;
  const char* odds;  // the odds text left on the payline's row ("" when nothing paid)
};

// A pattern may pay twice: "22111" pays 10 and then 2, so the sum is 12 with two free pulls, and
// the later odds stay on screen. Order and gating show in "11222", which pays 3 although "34222"
// pays 5 for the same ending. Position counts as well: "33332" pays 15 and "23333" nothing.
const PayCase kPayCases[] = {
    {"11111", 40, 1, "40 to 1"}, {"21111", 30, 1, "30 to 1"}, {"11112", 30, 1, "30 to 1"},
    {"11122", 10, 1, "10 to 1"}, {"12111", 10, 1, "10 to 1"}, {"11211", 3, 1, " 3 to 1"},
    {"11345", 3, 1, " 3 to 1"},  {"22111", 12, 2, " 2 to 1"}, {"22211", 8, 2, " 5 to 1"},
    {"11222", 3, 1, " 3 to 1"},  {"33311", 3, 1, " 3 to 1"},  {"13331", 0, 0, ""},
    {"22222", 30, 1, "30 to 1"}, {"22221", 10, 1, "10 to 1"}, {"12222", 10, 1, "10 to 1"},
    {"34222", 5, 1, " 5 to 1"},  {"34522", 2, 1, " 2 to 1"},  {"33333", 20, 1, "20 to 1"},
    {"33332", 15, 1, "15 to 1"}, {"33312", 10, 1, "10 to 1"}, {"23333", 0, 0, ""},
    {"44444", 15, 1, "15 to 1"}, {"44445", 10, 1, "10 to 1"}, {"54444", 0, 0, ""},
    {"44453", 0, 0, ""},         {"55555", 25, 1, "25 to 1"}, {"55551", 0, 0, ""},
    {"55553", 0, 0, ""},         {"66665", 0, 0, ""},         {"13524", 0, 0, ""},
};

class PayoutTest : public ::testing::Test {
 protected:
  // The door's output needs a session, so one is set up before a test body draws anything.
  PayoutTest() { test::LocalSession(visit); }

  // Starts each case from a bank of 1000 and a bet of 100, with all flags cleared and the machine
  // drawn again. It draws through the door, so the tests call it inside RunCode.
  void Fresh(int pullsPerGame = 25) {
    game = GameState{};
    game.bank = 1000;
    game.lastBet = 100;
    game.jackpot = 2000000;
    game.pullsPerGame = static_cast<std::int16_t>(pullsPerGame);
    DoorClearScreen(0);
    DrawMachineScreen();
  }

  // A reference to the live screen, so what it shows changes with the next draw.
  const ScreenModel& screen() const { return visit.localScreen(); }

  GameVisit visit;
  GameState game;
};

TEST_F(PayoutTest, EachPatternPaysInTableOrderWithGating) {
  visit.RunCode([&] {
    int index = 0;
    for (const PayCase& c : kPayCases) {
      // Runs through paylines 1, 2, 3, 1 and so on, so that the table covers all three without
      // repeating each pattern three times.
      const int payline = 1 + index++ % 3;
      const int row = kPaylineRows[static_cast<std::size_t>(payline - 1)];
      Fresh();
      EvaluatePayline(game, c.pattern, payline);
      SCOPED_TRACE(std::string(c.pattern) + " on payline " + std::to_string(payline));
      const bool paid = c.multiplierSum > 0;
      // For "22111" this is 1000 + 100 * 12 = 2200.
      EXPECT_EQ(game.bank, 1000 + 100.0 * c.multiplierSum);
      EXPECT_EQ(game.totalWinnings, 100.0 * c.multiplierSum);
      EXPECT_EQ(game.pullsPerGame, 25 + c.freePulls);
      EXPECT_EQ(game.oddsText, c.odds);
      EXPECT_EQ(game.lineWon, paid);
      EXPECT_EQ(game.anyLineWon, paid);
      // Paylines 2 and 3 have flags of their own, and a win on one must not set the other's.
      EXPECT_EQ(game.line2Won, paid && payline == 2);
      EXPECT_EQ(game.line3Won, paid && payline == 3);
      EXPECT_FALSE(game.jackpotWon);
      // The screen: the odds left of the machine, the payline's marks blinking yellow.
      for (int col : {15, 66}) {
        const Cell mark = screen().At(row, col);
        EXPECT_EQ(mark.ch, kMarkChar);
        EXPECT_EQ(mark.fg(), paid ? 14 : 8);
        EXPECT_EQ(mark.bg(), 7);
        EXPECT_EQ(mark.blink(), paid);
      }
      if (paid) {
        EXPECT_EQ(screen().Text(row, 2, 7), c.odds);
        EXPECT_EQ(screen().At(row, 2).fg(), 13);
        EXPECT_EQ(screen().At(row, 2).bg(), 0);
      }
    }
  });
}

// The pay alone: which patterns pay, in which order, and the figures after them.
TEST_F(PayoutTest, WorkingOutAPaylineNamesEachPaidPatternAndDrawsNothing) {
  // One paid pattern as expected; the order in a case's list is the order in which the patterns
  // must be paid.
  struct Paid {
    const char* odds;
    int multiplier;
  };
  const struct {
    const char* pattern;
    std::vector<Paid> paid;
  } cases[] = {
      {"11111", {{"40 to 1", 40}}},
      {"21111", {{"30 to 1", 30}}},
      {"11211", {{" 3 to 1", 3}}},
      {"22111", {{"10 to 1", 10}, {" 2 to 1", 2}}},
      {"22211", {{" 3 to 1", 3}, {" 5 to 1", 5}}},
      {"11222", {{" 3 to 1", 3}}},
      {"33311", {{" 3 to 1", 3}}},
      {"33312", {{"10 to 1", 10}}},
      {"44445", {{"10 to 1", 10}}},
      {"55555", {{"25 to 1", 25}}},
      {"13331", {}},
      {"54444", {}},
      {"66665", {}},
  };
  visit.RunCode([&] {
    Fresh();
    // Odd starting values, so that the result shows what is carried over: pullWin stays 7 when
    // nothing pays, and winnings are added to the 50.
    game.pullWin = 7;
    game.totalWinnings = 50;
    // The bytes sent to the caller and the local rows are noted here, after Fresh has drawn, so
    // any later difference comes from WorkOutPayline.
    const std::string before = visit.fake.lineImpl.received;
    std::vector<std::string> rows;
    for (int row = 1; row <= 23; ++row) rows.push_back(visit.LocalRow(row));
    for (const auto& c : cases) {
      SCOPED_TRACE(c.pattern);
      // One Fresh serves all the cases, because working out a payline leaves the game as it was.
      const PaylineResult r = WorkOutPayline(game, c.pattern);
      // The count is asserted before the loop, which uses it to index r.paid.
      ASSERT_EQ(r.paidCount, c.paid.size());
      int sum = 0;
      for (std::size_t i = 0; i < c.paid.size(); ++i) {
        EXPECT_EQ(r.paid[i].odds, c.paid[i].odds);
        EXPECT_EQ(r.paid[i].amount, 100.0 * c.paid[i].multiplier);
        EXPECT_FALSE(r.paid[i].jackpot);
        sum += c.paid[i].multiplier;
      }
      const bool paid = !c.paid.empty();
      EXPECT_EQ(r.lineWon, paid);
      EXPECT_FALSE(r.jackpotWon);
      EXPECT_EQ(r.oddsText, paid ? c.paid.back().odds : "");
      // pullWin is the last pay and not the sum: "22111" gives 200, while the bank grows by 1200.
      EXPECT_EQ(r.pullWin, paid ? 100.0 * c.paid.back().multiplier : 7);
      EXPECT_EQ(r.bank, 1000 + 100.0 * sum);
      EXPECT_EQ(r.totalWinnings, 50 + 100.0 * sum);
      EXPECT_EQ(r.freePulls, static_cast<int>(c.paid.size()));
      EXPECT_EQ(r.pullsPerGame, 25 + r.freePulls);
    }
    // The game's own figures and both screens are as they were.
    EXPECT_EQ(game.bank, 1000);
    EXPECT_EQ(game.pullsPerGame, 25);
    EXPECT_FALSE(game.anyLineWon);
    EXPECT_EQ(visit.fake.lineImpl.received, before);
    for (int row = 1; row <= 23; ++row)
      EXPECT_EQ(visit.LocalRow(row), rows[static_cast<std::size_t>(row - 1)]) << row;
  });
}

// The jackpot is paid as an amount of its own and not as a multiple of the stake. It goes to the
// bank but leaves the winnings, the odds text and the last pay untouched, and lineWon stays false.
TEST_F(PayoutTest, WorkingOutFiveSevensPaysTheJackpotOnly) {
  visit.RunCode([&] {
    Fresh(35);
    game.pullWin = 7;
    const PaylineResult r = WorkOutPayline(game, "66666");
    ASSERT_EQ(r.paidCount, 1u);
    EXPECT_TRUE(r.paid[0].jackpot);
    EXPECT_EQ(r.paid[0].amount, 2000000);
    EXPECT_TRUE(r.jackpotWon);
    EXPECT_FALSE(r.lineWon);
    EXPECT_EQ(r.bank, 1000 + 2000000);
    EXPECT_EQ(r.totalWinnings, 0);
    EXPECT_EQ(r.pullWin, 7);
    EXPECT_EQ(r.oddsText, "");
    EXPECT_EQ(r.freePulls, 0);
    EXPECT_EQ(r.pullsPerGame, 35);
  });
}

TEST_F(PayoutTest, WorkingOutFreePullsCountsOnlyThoseBelowThirtyFive) {
  visit.RunCode([&] {
    // From 34 pulls the first of the two patterns gives a free pull and the second does not, yet
    // both are paid in full.
    for (const auto& [pulls, free] : {std::pair{33, 2}, {34, 1}, {35, 0}}) {
      Fresh(pulls);
      const PaylineResult r = WorkOutPayline(game, "22111");  // two patterns paid
      EXPECT_EQ(r.freePulls, free) << pulls;
      EXPECT_EQ(r.pullsPerGame, 35) << pulls;
      EXPECT_EQ(r.bank, 1000 + 1200) << pulls;
    }
  });
}

// oddsText and lineWon belong to one payline and start afresh with each, whereas anyLineWon has to
// last for the whole pull, because the settlement reads it afterwards.
TEST_F(PayoutTest, OneStakePaysEveryPaylineAndPullWinIsTheLastPay) {
  visit.RunCode([&] {
    Fresh();
    EvaluatePayline(game, "22111", 1);
    EXPECT_EQ(game.pullWin, 200);  // the Lemons' 2 to 1 came after the Cherries' 10 to 1
    EvaluatePayline(game, "13524", 2);
    EXPECT_FALSE(game.lineWon);
    EXPECT_TRUE(game.anyLineWon);  // kept from payline 1
    EXPECT_EQ(game.oddsText, "");
  });
}

// The same limit as above, now through EvaluatePayline, which stores the result in the game: 34
// with two paid patterns ends at 35, not 36.
TEST_F(PayoutTest, FreePullsStopAtThirtyFive) {
  visit.RunCode([&] {
    Fresh(35);
    EvaluatePayline(game, "22111", 3);
    EXPECT_EQ(game.pullsPerGame, 35);
    EXPECT_EQ(game.bank, 1000 + 1200);
    Fresh(34);
    EvaluatePayline(game, "22111", 3);
    EXPECT_EQ(game.pullsPerGame, 35);
  });
}

TEST_F(PayoutTest, FiveSevensPayTheJackpotAndBlinkEveryMark) {
  visit.RunCode([&] {
    Fresh();
    // Taken from the test's clock, so the length of the pause can be measured by the time the
    // door's delay moves it on.
    const std::int64_t before = visit.fake.clockImpl.MonotonicMs();
    EvaluatePayline(game, "66666", 2);
    EXPECT_TRUE(game.jackpotWon);
    EXPECT_EQ(game.bank, 1000 + 2000000);
    EXPECT_EQ(game.totalWinnings, 0);
    EXPECT_EQ(game.pullWin, 0);
    EXPECT_EQ(game.oddsText, "");
    EXPECT_EQ(game.pullsPerGame, 25);
    EXPECT_FALSE(game.anyLineWon);
    EXPECT_FALSE(game.line2Won);
    // The pause of the display is five seconds of the door's delay.
    EXPECT_GE(visit.fake.clockImpl.MonotonicMs() - before, 4900);
    // Twelve marks: six beside the heading on rows 2 to 4 and two on each payline. The win was on
    // payline 2, so the others show that the display lights them all.
    for (auto [row, col] : {std::pair{2, 19},
                            {2, 61},
                            {3, 19},
                            {3, 61},
                            {4, 19},
                            {4, 61},
                            {7, 15},
                            {7, 66},
                            {10, 15},
                            {10, 66},
                            {13, 15},
                            {13, 66}}) {
      const Cell mark = screen().At(row, col);
      EXPECT_EQ(mark.ch, kMarkChar) << row << "," << col;
      EXPECT_EQ(mark.fg(), 14) << row << "," << col;
      EXPECT_TRUE(mark.blink()) << row << "," << col;
    }
    // The next pull puts the header marks back to grey.
    ClearPullMarks(game);
    for (int row : {2, 3, 4}) {
      for (int col : {19, 61}) {
        EXPECT_EQ(screen().At(row, col).fg(), 8);
        EXPECT_FALSE(screen().At(row, col).blink());
      }
    }
  });
}

// Payline 3 is won before payline 2, so evaluating the second must leave line3Won set. If it were
// lost, the clearing would pass over row 13 and its marks would go on blinking.
TEST_F(PayoutTest, ClearingFollowsThePreviousPullsFlags) {
  visit.RunCode([&] {
    Fresh();
    EvaluatePayline(game, "11111", 3);  // sets anyLineWon and line3Won
    EvaluatePayline(game, "11111", 2);
    ClearPullMarks(game);
    // Row 7 did not win and has to be grey and blank as well.
    for (int row : {7, 10, 13}) {
      EXPECT_EQ(screen().Text(row, 2, 7), "       ") << row;
      EXPECT_EQ(screen().At(row, 15).fg(), 8) << row;
      EXPECT_FALSE(screen().At(row, 66).blink()) << row;
    }
  });
}

}  // namespace
}  // namespace ct
