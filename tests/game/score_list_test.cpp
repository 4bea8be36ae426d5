// SPDX-License-Identifier: MIT
// The score listings: loading, the fixed sort order, paging and the empty-list messages.
#include "records/score_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "base/ascii_text.h"
#include "base/money.h"
#include "bbs/door_session.h"
#include "game/player_files.h"
#include "records_fixture.h"

namespace ct::test {
namespace {

// Writes a data file, loads it into the list behind Scores(), then compares either the entry texts
// or the screen. For the screen tests the Check and key steps are queued on the visit first and
// run while ShowScoreList waits at its prompts, so they must be queued before the listing is
// shown.
class ScoreListTest : public RecordsTest {
 protected:
  // Players "Player 01" .. "Player n", player k with a bank of k thousand, stored in that
  // order, so the listing shows them from n down to 1.
  void WriteLedgerOf(int n) {
    std::vector<std::string> records;
    for (int k = 1; k <= n; ++k) {
      // All the banks differ, so the listing's order here does not depend on how equal amounts are
      // placed.
      records.push_back(PlayerRec(Name(k), "0", "0", std::to_string(k * 1000), kToday));
    }
    WriteRecords("data/PLAYERS.DAT", records);
  }
  static std::string Name(int k) {
    char buf[16];
    // The width of two is a minimum: 1 gives "Player 01", while 450 gives the ten characters of
    // "Player 450".
    std::snprintf(buf, sizeof buf, "Player %02d", k);
    return buf;
  }
  // The first 30 characters of an entry text are the name field; its padding is cut so that an
  // order reads as "P04,P02,".
  std::string Names() const {
    std::string names;
    for (const std::string& e : Texts()) names += TrimRight(e.substr(0, 30)) + ",";
    return names;
  }
  // Reads whatever list was loaded last, so LoadScoreList has to come first.
  static std::vector<std::string> Texts() { return ScoreListTexts(0, Scores().entries.size()); }
  static std::string TrimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  std::string Local(int row, int col, int len) const {
    return visit.localScreen().Text(row, col, len);
  }
  bool ExitPromptShown() const {
    return visit.LocalLine(23).find("Press (ENTER) to Continue or (E) to Exit") !=
           std::string::npos;
  }
  // The exit prompt begins with the same words as this one, so finding them is not enough and the
  // longer prompt has to be ruled out.
  bool EnterPromptShown() const {
    return visit.LocalLine(23).find("Press (ENTER) to Continue") != std::string::npos &&
           !ExitPromptShown();
  }
  // Row shows player k: name at column 3, "$" in column 35, the date at column 61.
  void ExpectRowShows(int row, int k) const {
    // Nine characters cover "Player " and two digits, so this helper suits k from 1 to 99.
    EXPECT_EQ(Local(row, 3, 9), Name(k)) << "row " << row;
    EXPECT_EQ(visit.LocalCell(row, 35).ch, '$') << "row " << row;
    EXPECT_EQ(visit.LocalCell(row, 3).fg(), 13);
    EXPECT_EQ(Local(row, 61, 10), kToday) << "row " << row;
  }
  void ShowHighScores(int n) {
    WriteLedgerOf(n);
    LoadScoreList(game, ListKind::HighScores);
    // A failed ASSERT leaves only this helper; the calling test goes on, and its queued steps are
    // then still in the script.
    ASSERT_TRUE(Scores().hasEntries);
    visit.RunCode([] { ShowScoreList(ListKind::HighScores); });
  }
};

TEST_F(ScoreListTest, EntriesAreBuiltFromTheRecordsWithANonzeroAmount) {
  WriteRecords("data/PLAYERS.DAT", {PlayerRec("Lost All", "5", "5", "0", kToday),
                                    PlayerRec("Blank Bank", "5", "5", "", kToday),
                                    PlayerRec("Small", "1", "2", "5", "01-02-1995")});
  LoadScoreList(game, ListKind::HighScores);
  ASSERT_EQ(Scores().entries.size(), 1u);
  // The entry text is 30 characters of name, two blanks, 25 of amount, one blank and 10 of date.
  // The 5 comes from the bank field, not from the winnings of 1 or the losses of 2.
  EXPECT_EQ(Texts()[0], Padded("Small", 30) + "  " + Padded("5", 25) + " " + "01-02-1995");

  WriteRecords("data/BROKEBNK.DAT", {WinnerRec("Breaker", "999999999999999", "02-03-1996")});
  LoadScoreList(game, ListKind::BrokeTheBank);
  // One entry, not two: a load replaces the list that the load before it left.
  ASSERT_EQ(Scores().entries.size(), 1u);
  EXPECT_EQ(Texts()[0],
            Padded("Breaker", 30) + "  " + Padded("999999999999999", 25) + " " + "02-03-1996");
}

TEST_F(ScoreListTest, HoldsEveryQualifyingRecord) {
  WriteLedgerOf(450);
  LoadScoreList(game, ListKind::HighScores);
  ASSERT_EQ(Scores().entries.size(), 450u);
  EXPECT_EQ(Texts().front().substr(0, 10), "Player 450");
  EXPECT_EQ(Texts().back().substr(0, 9), "Player 01");
}

TEST_F(ScoreListTest, EqualAmountsKeepTheOrderOfTheFixedProcedure) {
  const struct {
    std::vector<int> amounts;  // of P01, P02, ... in file order
    const char* order;
  } cases[] = {
      // Gap 3 moves P04 over P01, which then ends behind the other two equal amounts.
      {{1, 1, 1, 2}, "P04,P02,P03,P01,"},
      // Ten entries: gaps 7, 3 and 1.
      {{5, 5, 9, 5, 1, 5, 9, 5, 5, 7}, "P07,P03,P10,P02,P08,P06,P01,P09,P04,P05,"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> records;
    for (std::size_t i = 0; i < c.amounts.size(); ++i) {
      const std::string number = std::to_string(i + 1);
      // Pads the number to two digits, so 4 gives "P04" and 10 gives "P10".
      const std::string name = "P" + std::string(2 - number.size(), '0') + number;
      records.push_back(WinnerRec(name, std::to_string(c.amounts[i]), kToday));
    }
    WriteRecords("data/HIGHROLL.DAT", records);
    LoadScoreList(game, ListKind::HighRollers);
    EXPECT_EQ(Names(), c.order);
  }
}

// The listing's order of equal amounts is defined by exchange passes repeated until nothing
// moves; the loader must give exactly that order, on many lists with many equal amounts.
template <typename Amount>
std::vector<int> OrderByExchangePasses(const std::vector<Amount>& amounts) {
  // Holds the original index of the entry now at each place. It is exchanged in step with keys, so
  // at the end it lists the file positions in listing order.
  std::vector<int> who(amounts.size());
  std::vector<Amount> keys = amounts;
  for (std::size_t i = 0; i < who.size(); ++i) who[i] = static_cast<int>(i);
  const std::size_t count = keys.size();
  // Doubles up to the first power of two above count, 8 for four entries and 16 for ten. An empty
  // list keeps gap 1 and skips the passes.
  std::size_t gap = 1;
  while (gap <= count) gap *= 2;
  while (gap > 1) {
    // Turns 16 into 7, then 3, then 1. A single entry starts from 2 and gets gap 0, where it is
    // compared with itself once and the loops end.
    gap = (gap - 1) / 2;
    for (bool exchanged = true; exchanged;) {
      exchanged = false;
      for (std::size_t j = 0; j + gap < count; ++j) {
        // Strictly greater, so equal amounts are never exchanged directly. With "greater or equal"
        // two equal keys would swap on every pass and the loop would not end.
        if (keys[j + gap] > keys[j]) {
          std::swap(keys[j], keys[j + gap]);
          std::swap(who[j], who[j + gap]);
          exchanged = true;
        }
      }
    }
  }
  return who;
}

TEST_F(ScoreListTest, OrderIsTheExchangePassesOrderForAnyList) {
  std::mt19937 random(1994);
  for (int round = 0; round < 60; ++round) {
    const int n = 1 + static_cast<int>(random() % 300);
    // Few distinct amounts over up to 300 entries force many ties; a value of 1 makes the whole
    // list equal.
    const auto distinct = 1 + random() % 12;
    std::vector<long> amounts;
    std::vector<std::string> records;
    for (int i = 0; i < n; ++i) {
      // The added 1 keeps every amount above zero (1, 1001, 2001 and so on). A zero would be left
      // out by the loader but still counted by the reference order.
      amounts.push_back(1 + static_cast<long>(random() % distinct) * 1000);
      records.push_back(WinnerRec("W" + std::to_string(i), std::to_string(amounts.back()), kToday));
    }
    WriteRecords("data/HIGHROLL.DAT", records);
    LoadScoreList(game, ListKind::HighRollers);
    std::string expected;
    for (int i : OrderByExchangePasses(amounts)) expected += "W" + std::to_string(i) + ",";
    ASSERT_EQ(Names(), expected) << "round " << round << ", " << n << " entries";
  }
}

TEST_F(ScoreListTest, ALargeLedgerFullOfEqualAmountsKeepsTheExchangePassesOrder) {
  for (const std::uint32_t seed : {1u, 2u, 3u}) {
    const std::vector<std::string> ledger = LedgerWithManyTies(5000, seed);
    WriteRecords("data/PLAYERS.DAT", ledger);
    std::vector<std::string> listed;  // the records the listing holds, in file order
    std::vector<double> ranks;
    for (const std::string& record : ledger) {
      // The bank field starts at 80, after 30 characters of name and two fields of 25; the date
      // follows at 105.
      const std::string amount = record.substr(80, 25);
      if (TextToNumber(amount) == 0) continue;
      listed.push_back(record.substr(0, 30) + "  " + amount + " " + record.substr(105, 10));
      // The rank uses only the first 23 characters of the field, while the zero test above reads
      // all 25. The ledger's 25-digit amount therefore ranks equal to its 23-digit one, and the
      // passes decide their order.
      ranks.push_back(TextToNumber(TrimBlanks(amount.substr(0, 23))));
    }
    // Compares whole texts, not just amounts: tied players differ in name, so a wrong order among
    // equals shows up.
    std::vector<std::string> expected;
    for (int i : OrderByExchangePasses(ranks))
      expected.push_back(listed[static_cast<std::size_t>(i)]);

    LoadScoreList(game, ListKind::HighScores);
    ASSERT_EQ(Scores().entries.size(), expected.size());
    EXPECT_EQ(Texts(), expected) << "seed " << seed;
  }
}

TEST_F(ScoreListTest, EighteenEntriesFitOnePage) {
  visit.Check([&] {
    EXPECT_EQ(Local(1, 29, 21), "H i g h   S c o r e s");
    EXPECT_EQ(visit.LocalCell(1, 29).fg(), 13);
    EXPECT_EQ(Local(3, 3, 4), "Name");
    EXPECT_EQ(Local(3, 35, 4), "Bank");
    EXPECT_EQ(Local(3, 61, 11), "Last Played");
    EXPECT_EQ(visit.LocalCell(3, 35).fg(), 14);
    // A page runs from row 4 to row 21, which is 18 rows, with the richest player on top.
    ExpectRowShows(4, 18);
    EXPECT_EQ(Local(4, 35, 8), "$18,000 ");
    ExpectRowShows(21, 1);
    EXPECT_TRUE(EnterPromptShown()) << visit.LocalLine(23);
  });
  visit.Enter();
  ShowHighScores(18);
  // An empty script shows that the listing stopped at its prompt and used up every queued step.
  EXPECT_TRUE(visit.fake.script.empty());
}

TEST_F(ScoreListTest, NineteenEntriesTakeASecondPageWithTheRestBlanked) {
  visit.Check([&] {
    ExpectRowShows(4, 19);
    ExpectRowShows(21, 2);
    EXPECT_TRUE(ExitPromptShown()) << visit.LocalLine(23);
  });
  visit.Enter();
  visit.Check([&] {
    ExpectRowShows(4, 1);
    // Only player 1 is left for the second page, so the 17 rows below must lose what page 1 wrote
    // there.
    for (int row = 5; row <= 21; ++row) EXPECT_EQ(visit.LocalLine(row), "") << "row " << row;
    EXPECT_TRUE(EnterPromptShown()) << visit.LocalLine(23);
  });
  visit.Enter();
  ShowHighScores(19);
  EXPECT_TRUE(visit.fake.script.empty());
}

// Page 2 is written over page 1 without a clear: a shorter amount on a row must not keep
// the longer amount's trailing digits ($77,014 over $770,142 showed as $77,0142).
TEST_F(ScoreListTest, ALaterPagesRowShowsOnlyItsOwnAmount) {
  std::vector<std::string> records;
  for (int k = 1; k <= 18; ++k) records.push_back(PlayerRec(Name(k), "0", "0", "770142", kToday));
  // The smallest amount, so it sorts behind the 18 equal ones and lands on row 4 of page 2, over a
  // longer name and a longer amount.
  records.push_back(PlayerRec("Al", "0", "0", "77014", "01-02-1995"));
  WriteRecords("data/PLAYERS.DAT", records);
  visit.Check([&] { EXPECT_EQ(Local(4, 35, 12), "$770,142    "); });
  visit.Enter();
  visit.Check([&] {
    // Two blanks put the name at column 3, 30 more bring the amount to column 35, and 19 after its
    // seven characters bring the date to column 61.
    EXPECT_EQ(TrimRight(visit.LocalLine(4)),
              "  Al" + std::string(30, ' ') + "$77,014" + std::string(19, ' ') + "01-02-1995");
    EXPECT_EQ(Local(4, 35, 12), "$77,014     ");
  });
  visit.Enter();
  LoadScoreList(game, ListKind::HighScores);
  visit.RunCode([] { ShowScoreList(ListKind::HighScores); });
  EXPECT_TRUE(visit.fake.script.empty());
}

TEST_F(ScoreListTest, ThirtySixEntriesFillTwoPages) {
  visit.Check([&] {
    ExpectRowShows(4, 36);
    ExpectRowShows(21, 19);
    EXPECT_TRUE(ExitPromptShown());
  });
  visit.Enter();
  visit.Check([&] {
    ExpectRowShows(4, 18);
    ExpectRowShows(21, 1);
    // The last page is full, yet it must offer no exit: 36 entries leave nothing for a third page.
    EXPECT_TRUE(EnterPromptShown()) << visit.LocalLine(23);
  });
  visit.Enter();
  ShowHighScores(36);
  EXPECT_TRUE(visit.fake.script.empty());
}

TEST_F(ScoreListTest, EAtAPagePromptEndsTheListing) {
  for (const char* key : {"e", "E"}) {
    bool waitedAgain = false;
    visit.Type(key);
    // Runs only if the listing waits for another key after the E, which would mean that it had
    // gone on to page 2.
    visit.Check([&] { waitedAgain = true; });
    ShowHighScores(19);
    EXPECT_FALSE(waitedAgain) << key;
    ExpectRowShows(4, 19);  // the second page never came
    // The Check above is expected to be left over. It refers to this round's waitedAgain, so it
    // must not stay queued for the next round.
    visit.fake.script.clear();
  }
}

TEST_F(ScoreListTest, AmountsAreShownRoundedWithCommas) {
  WriteRecords("data/HIGHROLL.DAT", {WinnerRec("Winner", "1000000", "03-01-1996"),
                                     WinnerRec("Fraction", "1234.5", "03-02-1996")});
  visit.Check([&] {
    EXPECT_EQ(Local(1, 26, 31), "H i g h   R o l l e r   L i s t");
    EXPECT_EQ(Local(3, 35, 7), "Jackpot");
    // The name field fills columns 3 to 34 and the amount 12 columns from 35, which makes the 44
    // characters read here.
    EXPECT_EQ(Local(4, 3, 44), Padded("Winner", 32) + "$1,000,000  ");
    // A half is rounded up: 1234.5 is shown as 1,235.
    EXPECT_EQ(Local(5, 35, 7), "$1,235 ");
  });
  visit.Enter();
  LoadScoreList(game, ListKind::HighRollers);
  visit.RunCode([] { ShowScoreList(ListKind::HighRollers); });
}

TEST_F(ScoreListTest, EmptyListsShowTheirMessageAndBlankIt) {
  const struct {
    ListKind kind;
    const char* file;
    const char* message;
    int col;
  } cases[] = {
      {ListKind::HighScores, "data/PLAYERS.DAT", "No player scores have been recorded.", 23},
      {ListKind::HighRollers, "data/HIGHROLL.DAT",
       "Nobody has ever been a High Roller.  Will you be the first?", 11},
      {ListKind::BrokeTheBank, "data/BROKEBNK.DAT",
       "Nobody has ever broke the bank.  Will you be the first?", 13},
  };
  std::vector<std::string> seen;
  // The message is already blanked when LoadScoreList returns, so row 22 is sampled along the way
  // and the samples are searched afterwards.
  ObservingPlatform observing(visit.fake, [&] { seen.push_back(visit.LocalRow(22)); });
  InstallPlatform(&observing);
  for (const auto& c : cases) {
    // All zero: a ledger of players who lost everything is as empty as no ledger.
    visit.WriteFile(c.file, c.kind == ListKind::HighScores
                                ? PlayerRec("Broke", "0", "0", "0", kToday)
                                : WinnerRec("Nobody", "0", kToday));
    seen.clear();
    LoadScoreList(game, c.kind);
    EXPECT_FALSE(Scores().hasEntries);
    const std::string message = c.message;
    // Builds the whole 80-column row, so stray text beside the message fails too. For column 23
    // that is 22 blanks, the 36 characters of the message and 22 blanks.
    const std::string shown =
        std::string(static_cast<std::size_t>(c.col - 1), ' ') + message +
        std::string(static_cast<std::size_t>(80 - (c.col - 1)) - message.size(), ' ');
    EXPECT_NE(std::find(seen.begin(), seen.end(), shown), seen.end()) << message;
    EXPECT_EQ(visit.LocalLine(22), "") << message;
    // The blanks are expected to carry the message's own colour.
    EXPECT_EQ(visit.LocalCell(22, c.col).fg(), 13);
  }

  // The bulletin writer's load of an empty ledger says nothing.
  Scores().bulletinMode = true;
  // PLAYERS.DAT still holds the all-zero record from the first case, so this load finds an empty
  // list again. The old samples go first, since they contain the messages.
  seen.clear();
  LoadScoreList(game, ListKind::HighScores);
  for (const std::string& row : seen) EXPECT_EQ(row, std::string(80, ' '));
  // The observer is a local of this test, so the visit's own platform is put back before the
  // observer is destroyed.
  InstallPlatform(&visit.fake);
}

}  // namespace
}  // namespace ct::test
