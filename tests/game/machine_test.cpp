// SPDX-License-Identifier: MIT
// The slot machine in whole visits: every pull's money as the reels shown decide it, the
// refusals, the refresh, and the four ways a game ends in their order.
#include "game/machine.h"

#include <gtest/gtest.h>

#include <optional>

#include "game/game_fixture.h"
#include "game/player_files.h"
#include "records/jackpot.h"

namespace ct {
namespace {

using test::GameVisit;
using test::Visit;

// A bet can end the game, and the menu's heading on row 7 of the local screen is how the checks
// below tell that from a game still going.
bool MenuShown(const Visit& visit) {
  return visit.LocalLine(7).find("M a i n  M e n u") != std::string::npos;
}

// Builds the turn field as the machine prints it, so turn 2 with 26 pulls gives "2 of 26".
std::string TurnText(int turn, int pulls) {
  return std::to_string(turn) + " of " + std::to_string(pulls);
}

// Keeps a copy of the local screen whenever row 18 shows text containing what.
class ScreenWhenRow18Says {
 public:
  // Members are set up in the order they are declared, so the platform in force is noted in
  // previous_ before platform_ is built around it. The callback holds this, so the object must
  // stay where it was made for as long as it is installed.
  ScreenWhenRow18Says(Visit& visit, std::string what)
      : visit_(visit), what_(std::move(what)), previous_(Plat()), platform_(previous_, [this] {
          // Each match overwrites the copy, so the screen kept is the last one that showed the
          // text. A copy is needed because the live screen goes on to show the menu.
          if (visit_.LocalRow(18).find(what_) != std::string::npos) screen = visit_.localScreen();
        }) {
    // Installed in the body, once every member the callback reads has been built.
    InstallPlatform(&platform_);
  }
  // Puts the earlier platform back before platform_ is destroyed. Declare the object after the
  // visit it watches, so that it goes first and the visit is still there to restore to.
  ~ScreenWhenRow18Says() { InstallPlatform(&previous_); }
  // Empty until the text has been seen, so a test must assert that it has a value before reading
  // it.
  std::optional<ScreenModel> screen;

 private:
  Visit& visit_;
  std::string what_;
  Platform& previous_;
  test::ObservingPlatform platform_;
};

// One player's money and date as they stand in the data file, for comparing with the figures a
// test worked out.
struct Ledger {
  double winnings, losses, bank;
  std::string date;
};

// Reads a file holding exactly one record of 115 characters: the first 30 are skipped, then come
// winnings, losses and bank at 25 each, and 10 for the date (30 + 75 + 10 = 115).
Ledger LedgerOnFile(const Visit& visit) {
  const std::string r = visit.ReadFile("data/PLAYERS.DAT");
  EXPECT_EQ(r.size(), 115u);
  // A function that returns a value cannot use ASSERT, so a short record is reported above and
  // zeros are returned here. Going on would make substr or stod throw.
  if (r.size() < 115) return {};
  return {std::stod(r.substr(30, 25)), std::stod(r.substr(55, 25)), std::stod(r.substr(80, 25)),
          r.substr(105, 10)};
}

// Reads the jackpot back through the game's own LoadJackpot, so the test needs no knowledge of the
// file's layout. The starting -1 matches no jackpot a test expects, so it shows up if the amount
// was not set.
double JackpotOnFile(Visit& visit) {
  double amount = -1;
  visit.RunCode([&] {
    GameState game;
    game.jackpotPath = "data/JACKPOT.DAT";
    LoadJackpot(game);
    amount = game.jackpot;
  });
  return amount;
}

// The running state of a game as the test computes it from the reels the screen shows.
struct Expected {
  // These are the figures of a new player beside a jackpot seeded at 2000000. A test that seeds
  // other amounts has to set them here too.
  double bank = 100000, winnings = 0, losses = 0, jackpot = 2000000;
  // turn is the number of the pull about to be made, not of the last one made.
  int turn = 1, pulls = 25;

  // Applies the pull whose reels the screen shows, and checks the screen's money, marks and
  // odds against it; the turn field only while the game goes on.
  void Pull(const ScreenModel& screen, double bet, bool gameGoesOn) {
    // Gathered over all three paylines, because one paying line is enough to save the stake.
    bool anyPaid = false;
    for (int line = 1; line <= 3; ++line) {
      const std::string pattern = test::PaylineShown(screen, line);
      // A '0' stands for a reel position with no symbol drawn. An ASSERT leaves Pull only, so the
      // calling test runs on after the failure.
      ASSERT_EQ(pattern.find('0'), std::string::npos) << "a reel shows no symbol: " << pattern;
      // This model has no branch for the jackpot, which would end the game early, so the seed must
      // give reels without one.
      ASSERT_NE(pattern, "66666") << "this seed hits the jackpot; pick another";
      const test::LinePay pay = test::ExpectedPay(pattern);
      for (int m : pay.multipliers) {
        // A win adds to the bank without the stake being taken first. With a bet of 1000, a line
        // that pays 10 and 2 adds 12000 and up to two pulls.
        bank += bet * m;
        winnings += bet * m;
        // The limit is tested for each paid pattern: at 34 pulls a line with two of them adds one
        // pull, not two.
        if (pulls < 35) ++pulls;
      }
      // Paylines 1, 2 and 3 lie on rows 7, 10 and 13.
      const int row = 7 + 3 * (line - 1);
      const bool paid = !pay.multipliers.empty();
      anyPaid = anyPaid || paid;
      // The blink is read from the left mark and the colour from the right one, 14 when paid and 8
      // when not, so both marks of the line take part.
      EXPECT_EQ(screen.At(row, 15).blink(), paid) << pattern;
      EXPECT_EQ(screen.At(row, 66).fg(), paid ? 14 : 8) << pattern;
      // A line that pays twice shows the later odds. Seven blanks on an unpaid line prove that the
      // odds of an earlier pull were wiped.
      EXPECT_EQ(screen.Text(row, 2, 7), paid ? pay.lastOdds : "       ") << pattern;
    }
    if (!anyPaid) {
      // The stake is lost once for the whole pull, not once for each payline.
      losses += bet;
      bank -= bet;
    }
    // The jackpot grows by 5000 on a won pull as well as on a lost one.
    jackpot += 5000;
    ++turn;
    const test::MachineFields shown = test::FieldsShown(screen);
    EXPECT_EQ(shown.jackpot, jackpot);
    EXPECT_EQ(shown.bank, bank);
    // FieldsShown gives -1 for a field left blank, and the machine leaves winnings and losses
    // blank while they are 0.
    EXPECT_EQ(shown.winnings, winnings == 0 ? -1 : winnings);
    EXPECT_EQ(shown.losses, losses == 0 ? -1 : losses);
    EXPECT_EQ(shown.lastBet, bet);
    if (gameGoesOn) {
      EXPECT_EQ(shown.turn, TurnText(turn, pulls));
    }
  }
  // Pull has already moved turn on, so after pull 25 of 25 turn is 26 and the game is over.
  bool Over() const { return turn == pulls + 1; }
};

// Plays a whole game on a fixed seed, so the reels are the same in each run. The number of pulls
// depends on the wins, so the script cannot be written beforehand: each check queues the next bet
// until the menu comes back.
TEST(Machine, EveryPullSettlesAsTheReelsOnTheScreenSay) {
  GameVisit v;
  test::SeedJackpot(v, 2000000);
  SeedReelGenerator(0x5EEDC0FFEEULL);
  // By the time the check after the last bet runs, the menu has replaced the machine. The final
  // pull can be checked only from this copy.
  ScreenWhenRow18Says last(v, "You used up all your turns for today.");
  Expected e;
  const double bet = 1000;
  int pulls = 0;
  bool ended = false;
  // A std::function, because the callback queues itself by name. It works on the test's locals by
  // reference, so they must outlive the Run below.
  std::function<void()> afterPull = [&] {
    if (MenuShown(v)) {
      ASSERT_TRUE(last.screen.has_value());
      e.Pull(*last.screen, bet, false);
      EXPECT_TRUE(e.Over());
      // Pull has counted one turn further, hence turn - 1. Both numbers have two digits here, so
      // the text fills the 8 columns, as in "26 of 26".
      EXPECT_EQ(
          last.screen->Text(20, 24, 8),
          TurnText(e.turn - 1, e.pulls).append(8 - TurnText(e.turn - 1, e.pulls).size(), ' '));
      ended = true;
      // Q leaves the menu and the return closes the box that follows.
      v.fake.script.push_front({test::ScriptStep::Kind::Typed, "Q\r", 0, {}});
      return;
    }
    e.Pull(v.localScreen(), bet, true);
    ++pulls;
    ASSERT_FALSE(e.Over());
    // Stops a game that fails to end: with a limit of 35 pulls a sound one stays below 40, and
    // returning here queues no further bet.
    ASSERT_LT(pulls, 40);
    // Both steps go to the front of the script, so they are pushed in reverse: the bet pushed last
    // is typed first, and then this check runs.
    v.fake.script.push_front({test::ScriptStep::Kind::Check, "", 0, afterPull});
    v.fake.script.push_front({test::ScriptStep::Kind::Typed, "1000\r", 0, {}});
  };
  v.Enter()
      .Type("P")
      .Check([&] {
        const test::MachineFields shown = test::FieldsShown(v.localScreen());
        EXPECT_EQ(shown.jackpot, 2000000);
        EXPECT_EQ(shown.bank, 100000);
        EXPECT_EQ(shown.winnings, -1);
        EXPECT_EQ(shown.losses, -1);
        EXPECT_EQ(shown.lastBet, -1);
        EXPECT_EQ(shown.turn, "1 of 25");
      })
      .Type("1000\r")
      .Check(afterPull);
  // The steps above were only queued; the visit is played here.
  EXPECT_EQ(v.Run("LOCAL"), 0);
  EXPECT_TRUE(ended);
  // The last pull is not counted in pulls, so the shortest game of 25 gives 24.
  EXPECT_GE(pulls, 24);
  const Ledger saved = LedgerOnFile(v);
  // Exact comparison of doubles is sound, since all the amounts are whole numbers far below the
  // point where a double loses units.
  EXPECT_EQ(saved.bank, e.bank);
  EXPECT_EQ(saved.winnings, e.winnings);
  EXPECT_EQ(saved.losses, e.losses);
  EXPECT_EQ(saved.date, test::kToday);
  EXPECT_EQ(JackpotOnFile(v), e.jackpot);
}

// The bank of 10000 lies below the jackpot of 50000, so each limit can be passed on its own terms.
// 60000 breaks both yet raises only the jackpot's message, which shows that the jackpot is
// compared first.
TEST(Machine, RefusedBetsCostNoPull) {
  GameVisit v;
  test::SeedJackpot(v, 50000);
  test::SeedSysop(v, 10000);
  // With no lines given, the forced reels pay nothing.
  test::ForcedReels reels({});
  reels.Install();
  test::RowWatcher row18(v, 18);
  bool untouched = false, refreshed = false, pulled = false;
  v.Enter()
      .Type("P")
      .Type("60000\r")  // above the jackpot
      .Type("0\r")
      .Type("abc\r")
      .Type("-5\r")
      .Type("\r")
      .Type("20000\r")  // above the bank
      .Check([&] {
        // After six refusals the turn, bank and losses are as at the start, the message row and
        // the entry field are blank again, and payline 1 has no symbols.
        const test::MachineFields shown = test::FieldsShown(v.localScreen());
        untouched = shown.turn == "1 of 25" && shown.bank == 10000 && shown.losses == -1 &&
                    shown.lastBet == -1 && v.LocalLine(18).empty() &&
                    v.localScreen().Text(17, 45, 16) == std::string(16, ' ') &&
                    test::PaylineShown(v.localScreen(), 1) == "00000";
      })
      .Type("r\r")
      .Check([&] {
        // The refused amount stays the last bet until a bet is accepted.
        refreshed = test::FieldsShown(v.localScreen()).lastBet == 20000;
      })
      .Type("12.5\r")
      .Check([&] {
        // 12.5 is taken as a whole 13, leaving a bank of 9987. This is the first accepted bet, so
        // the jackpot has grown once, from 50000 to 55000.
        const test::MachineFields shown = test::FieldsShown(v.localScreen());
        pulled = shown.turn == "2 of 25" && shown.lastBet == 13 && shown.bank == 10000 - 13 &&
                 shown.losses == 13 && shown.jackpot == 55000;
      })
      .Type("Q\r")
      .Enter();
  EXPECT_EQ(v.Run("LOCAL"), 0);
  EXPECT_EQ(row18.TimesSeen("You cannot place a bet that is greater than the Jackpots amount."), 1);
  EXPECT_EQ(row18.TimesSeen("You can't bet more than the amount in your bank."), 1);
  EXPECT_TRUE(untouched);
  EXPECT_TRUE(refreshed);
  EXPECT_TRUE(pulled);
  // Q in the machine saved the caller first.
  const Ledger saved = LedgerOnFile(v);
  EXPECT_EQ(saved.bank, 10000 - 13);
  EXPECT_EQ(saved.losses, 13);
  EXPECT_EQ(saved.date, test::kToday);
  EXPECT_EQ(JackpotOnFile(v), 55000);
}

// Only payline 1 of the first pull is forced to win: 100 at 40 to 1 takes the bank from 100000 to
// 104000 and the pulls from 25 to 26.
TEST(Machine, RefreshAfterAWinShowsGreyMarksAndOnlyTheNonZeroFields) {
  GameVisit v;
  test::SeedJackpot(v, 1000000);
  test::ForcedReels reels({"11111"});
  reels.Install();
  bool won = false, refreshed = false;
  v.Enter()
      .Type("P")
      .Type("100\r")
      .Check([&] {
        won = v.LocalCell(7, 15).blink() && v.localScreen().Text(7, 2, 7) == "40 to 1" &&
              test::FieldsShown(v.localScreen()).turn == "2 of 26";
      })
      .Type("R\r")
      .Check([&] {
        const ScreenModel& s = v.localScreen();
        bool grey = true;
        for (int row : {7, 10, 13}) {
          for (int col : {15, 66})
            grey = grey && s.At(row, col).fg() == 8 && !s.At(row, col).blink();
          // (row - 4) / 3 turns rows 7, 10 and 13 back into paylines 1, 2 and 3.
          grey = grey && s.Text(row, 2, 7) == "       " &&
                 test::PaylineShown(s, (row - 4) / 3) == "00000";
        }
        const test::MachineFields shown = test::FieldsShown(s);
        // The same bank and turn as before the refresh show that it neither pays the win again nor
        // uses up a pull.
        refreshed = grey && shown.jackpot == 1005000 && shown.bank == 104000 &&
                    shown.winnings == 4000 && shown.lastBet == 100 && shown.losses == -1 &&
                    s.Text(22, 25, 15) == std::string(15, ' ') && shown.turn == "2 of 26";
      })
      .Type("Q\r")
      .Enter();
  EXPECT_EQ(v.Run("LOCAL"), 0);
  EXPECT_TRUE(won);
  EXPECT_TRUE(refreshed);
}

TEST(Machine, AJackpotOnPaylineOneEndsThePullAtOnce) {
  GameVisit v;
  test::SeedJackpot(v, 3000000);
  // Bank, winnings and losses all start above zero, so the zeros expected on file afterwards can
  // come only from the reset.
  test::SeedSysop(v, 50000, 7000, 2000);
  test::ForcedReels reels({"66666"});
  reels.Install();
  bool announced = false;
  v.Enter()
      .Type("P")
      .Type("500\r")
      .Check([&] {
        announced = v.localScreen().Text(8, 22, 38) == "Congratulations!  You won the Jackpot.";
      })
      .Enter()
      .Check([&] { EXPECT_TRUE(MenuShown(v)); })
      .Type("Q")
      .Enter();
  std::optional<ScreenModel> display;
  {
    // The jackpot display's pause: every mark blinks, paylines 2 and 3 were never drawn.
    test::ObservingPlatform watch(v.fake, [&] {
      // Payline 3's mark and a header mark blink together only in the jackpot display. Testing
      // display first keeps the earliest such screen.
      if (!display && v.LocalCell(13, 66).blink() && v.LocalCell(2, 19).blink())
        display = v.localScreen();
    });
    InstallPlatform(&watch);
    EXPECT_EQ(v.Run("LOCAL"), 0);
    // The visit's own platform must be back before watch goes out of scope, or the installed one
    // would no longer exist.
    InstallPlatform(&v.fake);
  }
  EXPECT_TRUE(announced);
  ASSERT_TRUE(display.has_value());
  EXPECT_EQ(test::PaylineShown(*display, 1), "66666");
  EXPECT_EQ(test::PaylineShown(*display, 2), "00000");
  EXPECT_EQ(test::PaylineShown(*display, 3), "00000");
  // No stake and no growth: the amount recorded is the jackpot as it stood.
  const std::string winners = v.ReadFile("data/HIGHROLL.DAT");
  ASSERT_EQ(winners.size(), 65u);
  EXPECT_EQ(winners.substr(0, 5), "SysOp");
  EXPECT_EQ(std::stod(winners.substr(30, 25)), 3000000);
  const Ledger saved = LedgerOnFile(v);
  EXPECT_EQ(saved.bank, 0);
  EXPECT_EQ(saved.winnings, 0);
  EXPECT_EQ(saved.losses, 0);
  // A won jackpot starts again at 1000000.
  EXPECT_EQ(JackpotOnFile(v), 1000000);
}

// The last pull meets two endings at once, no turns left and a full bank, and the bank must win.
TEST(Machine, BreakingTheBankOnTheLastPullIsTheOutcomeTaken) {
  GameVisit v;
  // This is 999 below the limit of 999999999999999. One-dollar pulls barely move it, and then 100
  // at 40 to 1 adds 4000 and passes the limit.
  const double start = 999999999999000;
  test::SeedJackpot(v, 10000000);
  test::SeedSysop(v, start);
  // Ten small wins raise the game to 35 pulls; then losses; the 35th pull wins big.
  std::vector<std::string> lines;
  // Each pull uses up three entries, one for each payline, so a missing one would shift all the
  // later pulls.
  for (int pull = 1; pull <= 34; ++pull) {
    lines.push_back(pull <= 10 ? "22135" : "13524");
    lines.push_back("13524");
    lines.push_back("13524");
  }
  lines.push_back("11111");
  test::ForcedReels reels(lines);
  reels.Install();
  test::RowWatcher row18(v, 18);
  bool lastPullReached = false, announced = false;
  v.Enter().Type("P");
  for (int pull = 1; pull <= 34; ++pull) v.Type("1\r");
  v.Check([&] { lastPullReached = test::FieldsShown(v.localScreen()).turn == "35 of 35"; })
      .Type("100\r")
      .Check([&] {
        announced = v.localScreen().Text(7, 24, 32) == "Congratulations!  You broke the ";
      })
      .Enter()
      .Check([&] { EXPECT_TRUE(MenuShown(v)); })
      .Type("Q")
      .Enter();
  EXPECT_EQ(v.Run("LOCAL"), 0);
  EXPECT_TRUE(lastPullReached);
  EXPECT_TRUE(announced);
  EXPECT_EQ(row18.TimesSeen("You used up all your turns for today."), 0);
  const std::string winners = v.ReadFile("data/BROKEBNK.DAT");
  ASSERT_EQ(winners.size(), 65u);
  // The sum won goes past the limit, but the amount recorded stops at it.
  EXPECT_EQ(std::stod(winners.substr(30, 25)), 999999999999999);
  const Ledger saved = LedgerOnFile(v);
  EXPECT_EQ(saved.bank, 0);
  EXPECT_EQ(saved.winnings, 0);
  EXPECT_EQ(saved.losses, 0);
}

// A bet equal to the bank is accepted, as only a greater one is refused. Losing 2500 brings the
// bank to 0 and the losses from 900 to 3400.
TEST(Machine, TheWholeBankMayBeBetAndLosingItEndsTheGame) {
  GameVisit v;
  test::SeedJackpot(v, 1000000);
  test::SeedSysop(v, 2500, 100, 900);
  test::ForcedReels reels({});
  reels.Install();
  ScreenWhenRow18Says lost(v, "You loss all your money");
  v.Enter().Type("P").Type("2500\r").Check([&] { EXPECT_TRUE(MenuShown(v)); }).Type("Q").Enter();
  EXPECT_EQ(v.Run("LOCAL"), 0);
  ASSERT_TRUE(lost.screen.has_value());
  // The fields at the end: the bank now 0 is not rewritten, the losses are.
  EXPECT_EQ(test::FieldsShown(*lost.screen).losses, 3400);
  EXPECT_EQ(test::FieldsShown(*lost.screen).bank, 2500);
  const Ledger saved = LedgerOnFile(v);
  EXPECT_EQ(saved.bank, 0);
  EXPECT_EQ(saved.losses, 3400);
  EXPECT_EQ(saved.winnings, 100);
}

// Settling alone: the stake and the jackpot's growth, from the pull's two flags.
TEST(Machine, WorkingOutTheSettlementLosesTheStakeOnlyWhenNothingPaid) {
  // The stake depends on anyLineWon alone and the growth on jackpotWon alone. That is why a
  // jackpot without a paying line still gives a lost stake of 300 here.
  const struct {
    bool anyLineWon, jackpotWon;
    double stakeLost, jackpotGrowth;
  } cases[] = {
      {false, false, 300, 5000},
      {true, false, 0, 5000},
      {false, true, 300, 0},
      {true, true, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.anyLineWon) + "," + std::to_string(c.jackpotWon));
    GameState game;
    game.bank = 1000;
    game.totalLosses = 40;
    game.jackpot = 2000000;
    game.lastBet = 300;
    game.anyLineWon = c.anyLineWon;
    game.jackpotWon = c.jackpotWon;
    const PullSettlement s = WorkOutSettlement(game);
    EXPECT_EQ(s.stakeLost, c.stakeLost);
    EXPECT_EQ(s.jackpotGrowth, c.jackpotGrowth);
    EXPECT_EQ(s.bank, 1000 - c.stakeLost);
    EXPECT_EQ(s.totalLosses, 40 + c.stakeLost);
    EXPECT_EQ(s.jackpot, 2000000 + c.jackpotGrowth);
    EXPECT_EQ(game.bank, 1000);  // worked out, not yet taken

    // SettlePull must store exactly the figures worked out above: for the first case a bank of
    // 700, losses of 340 and a jackpot of 2005000.
    SettlePull(game);
    EXPECT_EQ(game.bank, s.bank);
    EXPECT_EQ(game.totalLosses, s.totalLosses);
    EXPECT_EQ(game.jackpot, s.jackpot);
  }
}

}  // namespace
}  // namespace ct
