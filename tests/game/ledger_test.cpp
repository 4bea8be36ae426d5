// SPDX-License-Identifier: MIT
// The player ledger: finding the caller, new players, saving, the once-a-day rule.
#include "records/ledger.h"

#include <gtest/gtest.h>

#include "game/player_files.h"
#include "records/jackpot.h"
#include "records_fixture.h"

namespace ct::test {
namespace {

using LedgerTest = RecordsTest;

// Record numbers count from 1. A record is 115 bytes: name 30, then winnings, losses and bank at
// 25 each, and the date at 10. The bank comes last of the three amounts.
TEST_F(LedgerTest, NewPlayerInAnAbsentLedgerIsSavedAsRecordOne) {
  LoadPlayer(game);
  EXPECT_TRUE(game.player.isNewPlayer);
  EXPECT_EQ(game.player.recordNumber, 1);
  EXPECT_EQ(game.bank, 100000);
  EXPECT_EQ(game.totalWinnings, 0);
  EXPECT_EQ(game.player.lastPlayed, kToday);
  // Loading writes nothing.
  EXPECT_EQ(visit.ReadFile("data/PLAYERS.DAT"), "");

  // Different amounts in each field, so that two fields written in each other's place would show.
  game.bank = 123456;
  game.totalWinnings = 50000;
  game.totalLosses = 26544;
  game.jackpot = 1005000;
  SavePlayer(game);
  const std::string expected =
      "Jane Caller                   "
      "50000                    "
      "26544                    "
      "123456                   "
      "03-17-1996";
  EXPECT_EQ(visit.ReadFile("data/PLAYERS.DAT"), expected);
  // Every save of a player stores the jackpot too.
  EXPECT_EQ(visit.ReadFile("data/JACKPOT.DAT").size(), 33u);
}

// The search ignores case and outer blanks, so "  john smith " finds "JOHN SMITH". The stored
// spelling then replaces the typed one in the game, and the old date stays in lastPlayed until the
// save writes today's.
TEST_F(LedgerTest, KnownPlayerIsRewrittenWithStoredSpellingAndTodaysDate) {
  const std::string other = PlayerRec("Someone Else", "1", "2", "3", "01-01-1990");
  WriteRecords("data/PLAYERS.DAT",
               {other, PlayerRec("JOHN SMITH", "700", "300", "5000", "01-02-1995")});
  session.bbs.userName = "  john smith ";
  LoadPlayer(game);
  EXPECT_FALSE(game.player.isNewPlayer);
  EXPECT_EQ(game.player.recordNumber, 2);
  EXPECT_EQ(game.player.name, Padded("JOHN SMITH", 30));
  EXPECT_EQ(game.player.lastPlayed, "01-02-1995");
  EXPECT_EQ(game.bank, 5000);
  EXPECT_EQ(game.totalWinnings, 700);
  EXPECT_EQ(game.totalLosses, 300);

  // A bank below zero is stored with its sign, not raised to zero.
  game.bank = -5;
  SavePlayer(game);
  EXPECT_EQ(visit.ReadFile("data/PLAYERS.DAT"),
            other + PlayerRec("JOHN SMITH", "700", "300", "-5", kToday));
}

// Only the bank starts again: unreadable winnings and losses load as 0, and the caller still
// counts as a known player. Leading blanks do no harm, so "  42" loads as 42.
TEST_F(LedgerTest, StoredBankOfZeroOrNoNumberStartsAgainAtOneHundredThousand) {
  const struct {
    const char* stored;
    double loaded;
  } cases[] = {{"0", 100000}, {"5", 5}, {"", 100000}, {"abc", 100000}, {"  42", 42}};
  for (const auto& c : cases) {
    WriteRecords("data/PLAYERS.DAT", {PlayerRec("Jane Caller", "x", "", c.stored, kToday)});
    // A new copy for each case, so no amount from the case before can pass for a loaded one.
    GameState g = game;
    LoadPlayer(g);
    EXPECT_FALSE(g.player.isNewPlayer) << c.stored;
    EXPECT_EQ(g.bank, c.loaded) << "stored bank '" << c.stored << "'";
    EXPECT_EQ(g.totalWinnings, 0);
    EXPECT_EQ(g.totalLosses, 0);
  }
}

// The first match from the top is used for both the load and the save, and the later duplicate
// keeps its bytes.
TEST_F(LedgerTest, DuplicateNamesUseTheLowerRecordOnly) {
  const std::string first = PlayerRec("Someone", "0", "0", "10", kToday);
  const std::string dupLater = PlayerRec("JANE CALLER", "9", "9", "999", "02-02-1992");
  WriteRecords("data/PLAYERS.DAT",
               {first, PlayerRec("jane caller", "1", "1", "111", "01-01-1991"), dupLater});
  LoadPlayer(game);
  EXPECT_EQ(game.player.recordNumber, 2);
  EXPECT_EQ(game.bank, 111);
  game.bank = 222;
  SavePlayer(game);
  EXPECT_EQ(visit.ReadFile("data/PLAYERS.DAT"),
            first + PlayerRec("jane caller", "1", "1", "222", kToday) + dupLater);
}

// The file has 280 bytes, which is two whole records of 115 and 50 left over. The new player gets
// record 3 at byte 230, covering the remainder, and the file ends at 3 x 115 = 345.
TEST_F(LedgerTest, PartialRecordAtTheEndIsOverwrittenByTheNewPlayer) {
  const std::string a = PlayerRec("Alpha", "0", "0", "10", kToday);
  const std::string b = PlayerRec("Beta", "0", "0", "20", kToday);
  visit.WriteFile("data/PLAYERS.DAT", a + b + std::string(50, 'x'));
  LoadPlayer(game);
  EXPECT_TRUE(game.player.isNewPlayer);
  EXPECT_EQ(game.player.recordNumber, 3);
  SavePlayer(game);
  const std::string bytes = visit.ReadFile("data/PLAYERS.DAT");
  ASSERT_EQ(bytes.size(), 345u);
  EXPECT_EQ(bytes.substr(0, 230), a + b);
  EXPECT_EQ(bytes.substr(230), PlayerRec("Jane Caller", "0", "0", "100000", kToday));
}

// The name is cut to 30 characters on file, so the search has to compare the cut form. Comparing
// the full name would add a new record on every visit.
TEST_F(LedgerTest, NameLongerThanTheFieldIsFoundAgainOnTheNextVisit) {
  session.bbs.userName = "Bartholomew Maximilian Fitzgerald-Worthington";
  LoadPlayer(game);
  game.bank = 777;
  SavePlayer(game);
  EXPECT_EQ(visit.ReadFile("data/PLAYERS.DAT").substr(0, 30), "Bartholomew Maximilian Fitzger");

  GameState next = game;
  // Cleared so that the name and record number have to come from the ledger again.
  next.player = {};
  LoadPlayer(next);
  EXPECT_FALSE(next.player.isNewPlayer);
  EXPECT_EQ(next.player.recordNumber, 1);
  EXPECT_EQ(next.bank, 777);
  SavePlayer(next);
  EXPECT_EQ(visit.ReadFile("data/PLAYERS.DAT").size(), 115u);
}

// The flag is worked out from the clock at each call and can go either way: it is set on the 17th
// and cleared once the clock says the 18th.
TEST_F(LedgerTest, OnceADayRule) {
  WriteRecords("data/PLAYERS.DAT", {PlayerRec("Jane Caller", "0", "0", "10", "03-17-1996")});
  LoadPlayer(game);
  CheckPlayedToday(game);
  EXPECT_TRUE(game.player.playedToday);

  visit.fake.clockImpl.Set({1996, 3, 18}, 0, 1);
  CheckPlayedToday(game);
  EXPECT_FALSE(game.player.playedToday);

  // A new player's lastPlayed is today's date, yet he is admitted.
  session.bbs.userName = "Newcomer";
  GameState fresh = game;
  LoadPlayer(fresh);
  ASSERT_TRUE(fresh.player.isNewPlayer);
  EXPECT_EQ(fresh.player.lastPlayed, "03-18-1996");
  // The date alone would turn the newcomer away, so being new has to override it.
  CheckPlayedToday(fresh);
  EXPECT_FALSE(fresh.player.playedToday);
}

// Two nodes load new players while the ledger holds one record: both are given record 2.
TEST_F(LedgerTest, NewPlayersLoadedTogetherOnTwoNodesBothKeepTheirRecords) {
  const std::string existing = PlayerRec("Existing", "0", "0", "10", kToday);
  WriteRecords("data/PLAYERS.DAT", {existing});
  GameState nodeA = game, nodeB = game;
  // LoadPlayer takes the name from the session, which both nodes share here, so it is set before
  // each load. The saves below use the name kept in each node's game.
  session.bbs.userName = "Ann";
  LoadPlayer(nodeA);
  session.bbs.userName = "Bob";
  LoadPlayer(nodeB);
  ASSERT_EQ(nodeA.player.recordNumber, 2);
  ASSERT_EQ(nodeB.player.recordNumber, 2);
  nodeA.bank = 1;
  nodeB.bank = 2;
  SavePlayer(nodeA);
  // Record 2 now belongs to Ann, so Bob's save must notice this, move on to record 3 and keep that
  // number in his game.
  SavePlayer(nodeB);
  EXPECT_EQ(nodeB.player.recordNumber, 3);
  EXPECT_EQ(visit.ReadFile("data/PLAYERS.DAT"), existing + PlayerRec("Ann", "0", "0", "1", kToday) +
                                                    PlayerRec("Bob", "0", "0", "2", kToday));
}

// Here the second save finds its own name already on file and rewrites that record instead of
// adding one. The later save wins, leaving a bank of 2.
TEST_F(LedgerTest, SameNewCallerOnTwoNodesEndsUpInOneRecord) {
  GameState nodeA = game, nodeB = game;
  LoadPlayer(nodeA);
  LoadPlayer(nodeB);
  nodeA.bank = 1;
  SavePlayer(nodeA);
  nodeB.bank = 2;
  SavePlayer(nodeB);
  EXPECT_EQ(visit.ReadFile("data/PLAYERS.DAT"), PlayerRec("Jane Caller", "0", "0", "2", kToday));
}

}  // namespace
}  // namespace ct::test
