// The jackpot store, its scramble key setting, and the winners' files.
#include "records/jackpot.h"

#include <gtest/gtest.h>

#include "game/player_files.h"
#include "records_fixture.h"

namespace ct::test {
namespace {

using JackpotTest = RecordsTest;

// " 1000000" scrambled with the default key TUMBL, then 22 plain blanks.
const std::string kMillionRecord = "1  td}r|de}" + std::string(22, ' ');

// Each character is XORed with the key letter at its position modulo 5, so a second pass restores
// the text. For example, 'A' (0x41) with 'T' (0x54) gives 0x15, and 0x15 with 'T' gives 'A' again.
TEST(ScrambleText, IsItsOwnInverseAndRepeatsTheKey) {
  std::string text = "ABCDEFGHIJKL 123";
  ScrambleText("TUMBL", text);
  EXPECT_EQ(text.size(), 16u);
  EXPECT_EQ(text[0], 'A' ^ 'T');
  EXPECT_EQ(text[5], 'F' ^ 'T');  // the sixth character meets the first key letter again
  EXPECT_EQ(text[6], 'G' ^ 'U');
  ScrambleText("TUMBL", text);
  EXPECT_EQ(text, "ABCDEFGHIJKL 123");
}

// The 33 bytes are a three-byte tag "1  ", eight scrambled characters of the amount and 22 blanks.
// The amount is right-aligned, so its leading blank is scrambled too: ' ' (0x20) with 'T' (0x54)
// gives 't' (0x74).
TEST_F(JackpotTest, OneMillionIsStoredAsItsThirtyThreeBytesAndReadsBack) {
  game.jackpot = 1000000;
  SaveJackpot(game);
  EXPECT_EQ(visit.ReadFile("data/JACKPOT.DAT"), kMillionRecord);
  GameState loaded = game;
  loaded.jackpot = 0;
  LoadJackpot(loaded);
  EXPECT_EQ(loaded.jackpot, 1000000);
}

TEST_F(JackpotTest, NewInstallationStartsAtOneMillion) {
  LoadJackpot(game);  // absent
  EXPECT_EQ(game.jackpot, 1000000);
  EXPECT_TRUE(visit.Exists("data/JACKPOT.DAT"));

  // Zeroing the jackpot before each load shows that the million comes from LoadJackpot and not
  // from the step before.
  game.jackpot = 0;
  visit.WriteFile("data/JACKPOT.DAT", "");
  LoadJackpot(game);
  EXPECT_EQ(game.jackpot, 1000000);

  game.jackpot = 0;
  visit.WriteFile("data/JACKPOT.DAT", "1  td}r|de}");  // shorter than one record
  LoadJackpot(game);
  EXPECT_EQ(game.jackpot, 1000000);
}

// The record is complete, so this is not a new installation, and the tag "2  " keeps its amount
// from being used.
TEST_F(JackpotTest, RecordsWithoutTheTagLeaveTheJackpotAtZero) {
  visit.WriteFile("data/JACKPOT.DAT", "2  td}r|de}" + std::string(22, ' '));
  LoadJackpot(game);
  EXPECT_EQ(game.jackpot, 0);
}

// The first record is 33 blanks and has no tag, so the load goes on to the second, whose tag has
// its 1 in the middle. Saving replaces only the first 33 bytes and leaves the second record as it
// was.
TEST_F(JackpotTest, TagInRecordTwoIsReadAndTheNextSaveWritesRecordOne) {
  // " 2500000" scrambled, tagged " 1 ".
  const std::string second = " 1 tgxr|de}" + std::string(22, ' ');
  visit.WriteFile("data/JACKPOT.DAT", std::string(33, ' ') + second);
  LoadJackpot(game);
  EXPECT_EQ(game.jackpot, 2500000);
  game.jackpot = 1000000;
  SaveJackpot(game);
  EXPECT_EQ(visit.ReadFile("data/JACKPOT.DAT"), kMillionRecord + second);
}

TEST_F(JackpotTest, KeyComesFromTheSettingWhenItIsFiveCapitals) {
  visit.fake.env["CHERRY_JACKPOT_KEY"] = "QWERT";
  game.jackpot = 1000000;
  SaveJackpot(game);
  const std::string withSetting = visit.ReadFile("data/JACKPOT.DAT");
  EXPECT_NE(withSetting, kMillionRecord);
  // Skips the three tag bytes, which are not scrambled, and takes the eight that are.
  std::string text = withSetting.substr(3, 8);
  ScrambleText("QWERT", text);
  EXPECT_EQ(text, " 1000000");
  game.jackpot = 0;
  LoadJackpot(game);
  EXPECT_EQ(game.jackpot, 1000000);

  // Read with another key, the amount does not come back.
  visit.fake.env.erase("CHERRY_JACKPOT_KEY");
  game.jackpot = 0;
  LoadJackpot(game);
  EXPECT_NE(game.jackpot, 1000000);
}

TEST_F(JackpotTest, InvalidKeySettingFallsBackToTheDefault) {
  // In turn: lower case, too short, too long, a digit among the letters, and empty.
  for (const char* bad : {"qwert", "QWER", "QWERTY", "QW3RT", ""}) {
    visit.fake.env["CHERRY_JACKPOT_KEY"] = bad;
    EXPECT_EQ(JackpotKey(), "TUMBL") << bad;
    game.jackpot = 1000000;
    SaveJackpot(game);
    EXPECT_EQ(visit.ReadFile("data/JACKPOT.DAT"), kMillionRecord) << bad;
  }
}

TEST_F(JackpotTest, HighRollerEntryIsAppended) {
  const std::string earlier = WinnerRec("Earlier Winner", "2000000", "01-01-1996");
  // The three stray bytes do not make a record, so the new entry starts where they did and
  // overwrites them.
  visit.WriteFile("data/HIGHROLL.DAT", earlier + "xyz");  // a partial record is not counted
  game.player.name = Padded("JANE CALLER", 30);
  game.jackpot = 1000000;
  AddHighRoller(game);
  EXPECT_EQ(
      visit.ReadFile("data/HIGHROLL.DAT"),
      earlier + "JANE CALLER                   " + "1000000" + std::string(18, ' ') + "03-17-1996");
}

TEST_F(JackpotTest, WinnersAboveTheCeilingAreRecordedAtTheCeiling) {
  game.player.name = "Jane Caller";
  // Both amounts are over the ceiling of fifteen nines, the bank by only 5. The cut is made in the
  // game state as well as in the file.
  game.jackpot = 1e16;
  AddHighRoller(game);
  EXPECT_EQ(game.jackpot, 999999999999999);
  game.bank = 1000000000000004;
  AddBrokeTheBank(game);
  EXPECT_EQ(game.bank, 999999999999999);
  const std::string entry = WinnerRec("Jane Caller", "999999999999999", kToday);
  EXPECT_EQ(visit.ReadFile("data/HIGHROLL.DAT"), entry);
  EXPECT_EQ(visit.ReadFile("data/BROKEBNK.DAT"), entry);
}

}  // namespace
}  // namespace ct::test
