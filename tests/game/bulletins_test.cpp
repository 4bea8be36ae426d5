// SPDX-License-Identifier: MIT
// The top-15 bulletins: their bytes, when they are written, and the copies for the BBS.
#include "records/bulletins.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "game/player_files.h"
#include "records/score_list.h"
#include "records_fixture.h"

namespace ct::test {
namespace {

// Cursor-forward sequences stand in for runs of blanks, and their lengths must match the plain
// headings: 17 and 35 columns before the two title lines, 28 between Name and Bank. After Bank,
// one blank, a move of 6 and 15 more blanks make the 22 blanks of the ASCII text.
const std::string kAnsiHeadings =
    "\x1b[40m\x1b[2J\x1b[17C\x1b[0;1;35mC h e r r y t u m b l e r   H i g h   S c o r e s\r\n"
    "\x1b[35C\x1b[37m( Top 15 )\r\n"
    "\r\n"
    "    \x1b[33mName\x1b[28CBank \x1b[6C               Last Played\r\n";
// Four lines, the blank one included, so the first player stands at index 4 of the split file and
// a full list has 4 + 15 = 19 lines.
const std::string kAsciiHeadings =
    "                 C h e r r y t u m b l e r   H i g h   S c o r e s\r\n"
    "                                   ( Top 15 )\r\n"
    "\r\n"
    "    Name                            Bank                      Last Played\r\n";

class BulletinsTest : public RecordsTest {
 protected:
  // Banks rise with the number, from 1000 to 20000, so the ledger's order is the reverse of the
  // ranking: place p belongs to player 21 - p, which puts Player 12 ninth and Player 06 fifteenth.
  void WriteTwentyPlayers() {
    std::vector<std::string> records;
    for (int k = 1; k <= 20; ++k) {
      char name[16];
      std::snprintf(name, sizeof name, "Player %02d", k);
      records.push_back(PlayerRec(name, "0", "0", std::to_string(k * 1000), kToday));
    }
    WriteRecords("data/PLAYERS.DAT", records);
  }
  // Splits at CR LF only. A closing CR LF adds no empty line, while a tail without one is kept and
  // marked: "a\r\nb" gives "a" and "b<no CR LF>", so a lost line end shows up in a comparison of
  // the whole line.
  std::vector<std::string> Lines(const std::string& relative) const {
    std::vector<std::string> lines;
    const std::string text = visit.ReadFile(relative);
    std::size_t start = 0;
    while (start < text.size()) {
      const std::size_t end = text.find("\r\n", start);
      if (end == std::string::npos) {
        lines.push_back(text.substr(start) + "<no CR LF>");
        break;
      }
      lines.push_back(text.substr(start, end - start));
      start = end + 2;
    }
    return lines;
  }
  // Sorted because a directory iterator promises no order, and the names are compared as a whole
  // list.
  std::vector<std::string> DataDirectory() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(visit.dir / "data")) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // Searches the sysop's screen row by row, so a text that wraps onto a second row is not found.
  bool LocalShows(const std::string& text) const {
    for (int row = 1; row <= 25; ++row) {
      if (visit.LocalRow(row).find(text) != std::string::npos) return true;
    }
    return false;
  }
};

TEST_F(BulletinsTest, ThreePlayersGiveFourHeadingsAndThreeLines) {
  // Zero has an empty bank and must get no place, and the others are stored out of order so that
  // the ranking has work to do. Cy's fifteen digits give the widest amount here, 20 characters
  // with its commas and dollar sign; the date still starts after 62 characters, under its heading.
  WriteRecords("data/PLAYERS.DAT", {PlayerRec("Ann", "0", "0", "1000000", "03-01-1996"),
                                    PlayerRec("Zero", "0", "0", "0", "03-01-1996"),
                                    PlayerRec("Bob", "0", "0", "25", "02-02-1996"),
                                    PlayerRec("Cy", "0", "0", "999999999999999", kToday)});
  WriteBulletins(game);
  EXPECT_EQ(
      visit.ReadFile("data/HIGH15.ANS"),
      kAnsiHeadings +
          " \x1b[37m1. Cy                              $999,999,999,999,999      03-17-1996\r\n"
          " \x1b[37m2. Ann                             $1,000,000                03-01-1996\r\n"
          " \x1b[37m3. Bob                             $25                       02-02-1996\r\n");
  EXPECT_EQ(visit.ReadFile("data/HIGH15.ASC"),
            kAsciiHeadings +
                " 1. Cy                              $999,999,999,999,999      03-17-1996\r\n"
                " 2. Ann                             $1,000,000                03-01-1996\r\n"
                " 3. Bob                             $25                       02-02-1996\r\n");
  // Each file is renamed into place whole; nothing temporary is left beside them.
  EXPECT_EQ(DataDirectory(), (std::vector<std::string>{"HIGH15.ANS", "HIGH15.ASC", "PLAYERS.DAT"}));
}

TEST_F(BulletinsTest, TwentyPlayersGiveTheTopFifteen) {
  WriteTwentyPlayers();
  WriteBulletins(game);
  const auto ansi = Lines("data/HIGH15.ANS");
  const auto ascii = Lines("data/HIGH15.ASC");
  ASSERT_EQ(ansi.size(), 19u);
  ASSERT_EQ(ascii.size(), 19u);
  // Up to place 9 the padding blank comes before the colour sequence. From place 10 the two digits
  // fill the width, and the line starts with them and carries no sequence of its own.
  EXPECT_EQ(ansi[12],
            " \x1b[37m9. Player 12                       $12,000                   03-17-1996");
  EXPECT_EQ(ansi[13], "10. Player 11                       $11,000                   03-17-1996");
  EXPECT_EQ(ansi[18], "15. Player 06                       $6,000                    03-17-1996");
  EXPECT_EQ(ascii[4], " 1. Player 20                       $20,000                   03-17-1996");
  EXPECT_EQ(ascii[12], " 9. Player 12                       $12,000                   03-17-1996");
  EXPECT_EQ(ascii[13], "10. Player 11                       $11,000                   03-17-1996");
  EXPECT_EQ(ascii[18], "15. Player 06                       $6,000                    03-17-1996");
  for (const std::string& line : ascii) EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
}

TEST_F(BulletinsTest, TheFifteenPlacesAreTheListingsFirstFifteenAmongEqualAmounts) {
  WriteRecords("data/PLAYERS.DAT", LedgerWithManyTies(3000, 7));
  LoadScoreList(game, ListKind::HighScores);
  // Taken as text before the bulletins are written, so that writing them cannot change what they
  // are compared with.
  const std::vector<std::string> listing = ScoreListTexts(0, 15);
  ASSERT_EQ(listing.size(), 15u);
  WriteBulletins(game);
  const auto ascii = Lines("data/HIGH15.ASC");
  ASSERT_EQ(ascii.size(), 19u);
  for (std::size_t k = 0; k < 15; ++k) {
    // Skips the four characters of the place, such as " 1. ", and compares the 30 of the name.
    // Amounts alone would not show two tied players in swapped places.
    EXPECT_EQ(ascii[4 + k].substr(4, 30), listing[k].substr(0, 30)) << "place " << k + 1;
  }
}

TEST_F(BulletinsTest, LedgerWithoutScoresWritesNothing) {
  visit.WriteFile("data/HIGH15.ANS", "old bulletin");
  // Both destinations are set and their directory exists, so only the lack of scores can be what
  // keeps it empty.
  game.setup.ansiBulletinCopyTo = "bbs/";
  game.setup.asciiBulletinCopyTo = "bbs/";
  std::filesystem::create_directories(visit.dir / "bbs");
  WriteRecords("data/PLAYERS.DAT", {PlayerRec("Broke", "0", "0", "0", kToday)});
  WriteBulletins(game);
  EXPECT_EQ(visit.ReadFile("data/HIGH15.ANS"), "old bulletin");
  EXPECT_FALSE(visit.Exists("data/HIGH15.ASC"));
  EXPECT_TRUE(std::filesystem::is_empty(visit.dir / "bbs"));
  EXPECT_FALSE(LocalShows("No player scores"));
  EXPECT_FALSE(LocalShows("Creating"));
}

TEST_F(BulletinsTest, OnlyTheAsciiBulletinIsCopiedWhenOnlyItHasADestination) {
  std::filesystem::create_directories(visit.dir / "bbs");
  WriteRecords("data/PLAYERS.DAT", {PlayerRec("Ann", "0", "0", "1000", kToday)});
  // A destination of blanks counts as none. The other one is trimmed, and as it ends in a slash
  // the copy keeps the bulletin's own name: "  bbs/ " gives bbs/HIGH15.ASC.
  game.setup.ansiBulletinCopyTo = "   ";
  game.setup.asciiBulletinCopyTo = "  bbs/ ";
  WriteBulletins(game);
  EXPECT_TRUE(visit.Exists("data/HIGH15.ANS"));
  EXPECT_EQ(visit.ReadFile("bbs/HIGH15.ASC"), visit.ReadFile("data/HIGH15.ASC"));
  EXPECT_FALSE(visit.Exists("bbs/HIGH15.ANS"));
  EXPECT_TRUE(LocalShows("Creating and copying ASCII bulletin..."));
  EXPECT_FALSE(LocalShows("Creating and copying ANSI bulletin..."));
}

TEST_F(BulletinsTest, BothBulletinsAreCopiedToTheirDestinations) {
  std::filesystem::create_directories(visit.dir / "bbs");
  WriteRecords("data/PLAYERS.DAT", {PlayerRec("Ann", "0", "0", "1000", kToday)});
  // A destination that ends in a file name is used as it stands, so the copy may be named
  // differently from the bulletin.
  game.setup.ansiBulletinCopyTo = "bbs/BLT1.ANS";
  game.setup.asciiBulletinCopyTo = "bbs/BLT1.ASC";
  WriteBulletins(game);
  EXPECT_EQ(visit.ReadFile("bbs/BLT1.ANS"), visit.ReadFile("data/HIGH15.ANS"));
  EXPECT_EQ(visit.ReadFile("bbs/BLT1.ASC"), visit.ReadFile("data/HIGH15.ASC"));
  EXPECT_TRUE(LocalShows("Creating and copying ANSI bulletin..."));
  EXPECT_TRUE(LocalShows("Creating and copying ASCII bulletin..."));
  // The caller never sees the sysop's notices.
  EXPECT_EQ(visit.fake.lineImpl.received.find("Creating"), std::string::npos);
}

TEST_F(BulletinsTest, ALongerListLoadedEarlierDoesNotLeakIn) {
  std::vector<std::string> winners;
  for (int k = 1; k <= 20; ++k) winners.push_back(WinnerRec("Roller", "5000000", kToday));
  WriteRecords("data/HIGHROLL.DAT", winners);
  LoadScoreList(game, ListKind::HighRollers);
  // Makes sure that the shared list really holds 20 entries; without them the check for leftovers
  // below would prove nothing.
  ASSERT_EQ(Scores().entries.size(), 20u);

  WriteRecords("data/PLAYERS.DAT", {PlayerRec("Ann", "0", "0", "1000", kToday),
                                    PlayerRec("Bob", "0", "0", "2000", kToday)});
  WriteBulletins(game);
  const auto ascii = Lines("data/HIGH15.ASC");
  // Four headings and two players. Entries left from the high rollers would add lines, up to the
  // limit of 15 places.
  ASSERT_EQ(ascii.size(), 6u);
  EXPECT_EQ(ascii[4].substr(0, 7), " 1. Bob");
  EXPECT_EQ(ascii[5].substr(0, 7), " 2. Ann");
}

TEST_F(BulletinsTest, AnOldBulletinIsReplaced) {
  // Far longer than the new bulletin of five lines. Writing over it without cutting it short would
  // leave a tail of x, which Lines would count as a sixth line.
  visit.WriteFile("data/HIGH15.ASC", std::string(5000, 'x'));
  WriteRecords("data/PLAYERS.DAT", {PlayerRec("Ann", "0", "0", "1000", kToday)});
  WriteBulletins(game);
  EXPECT_EQ(Lines("data/HIGH15.ASC").size(), 5u);
}

}  // namespace
}  // namespace ct::test
