// SPDX-License-Identifier: MIT
// The jackpot store, its scramble key setting, and the winners' files.
#include "records/jackpot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "game/machine.h"
#include "game/player_files.h"
#include "records/ledger.h"
#include "records_fixture.h"

namespace ct::test {
namespace {

using JackpotTest = RecordsTest;

// " 1000000" scrambled with the default key TUMBL, then 22 plain blanks.
const std::string kMillionRecord = "1  td}r|de}" + std::string(22, ' ');

// Scrambling is an XOR with the key letter at index i % 5, so a second pass with the same key
// restores the text. The first byte becomes 'A' ^ 'T' = 0x41 ^ 0x54 = 0x15.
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

// The 33 bytes are a three-byte tag, eight scrambled bytes for the amount and 22 blanks. The first
// amount byte is ' ' ^ 'T' = 0x74, which is 't', and the second is '1' ^ 'U' = 0x64, which is 'd'.
TEST_F(JackpotTest, OneMillionIsStoredAsItsThirtyThreeBytesAndReadsBack) {
  game.jackpot = 1000000;
  SaveJackpot(game);
  EXPECT_EQ(visit.ReadFile("data/JACKPOT.DAT"), kMillionRecord);
  GameState loaded = game;
  // Zeroed so that the million can only have come from the file, not from the copied game.
  loaded.jackpot = 0;
  LoadJackpot(loaded);
  EXPECT_EQ(loaded.jackpot, 1000000);
}

// An absent file, an empty one and one of 11 bytes all hold no whole record, and each gives the
// starting amount. In the absent case the load also creates the file.
TEST_F(JackpotTest, NewInstallationStartsAtOneMillion) {
  LoadJackpot(game);  // absent
  EXPECT_EQ(game.jackpot, 1000000);
  EXPECT_TRUE(visit.Exists("data/JACKPOT.DAT"));

  game.jackpot = 0;
  visit.WriteFile("data/JACKPOT.DAT", "");
  LoadJackpot(game);
  EXPECT_EQ(game.jackpot, 1000000);

  game.jackpot = 0;
  visit.WriteFile("data/JACKPOT.DAT", "1  td}r|de}");  // shorter than one record
  LoadJackpot(game);
  EXPECT_EQ(game.jackpot, 1000000);
}

// A whole record with another tag is not taken for a new installation, so the result is 0 and not
// 1,000,000.
TEST_F(JackpotTest, RecordsWithoutTheTagLeaveTheJackpotAtZero) {
  visit.WriteFile("data/JACKPOT.DAT", "2  td}r|de}" + std::string(22, ' '));
  LoadJackpot(game);
  EXPECT_EQ(game.jackpot, 0);
}

// The load looks past an untagged first record and accepts the tag with a blank on either side.
// The save goes to record one regardless and leaves record two as it was.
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
  // Skips the three tag bytes, which are not scrambled, and takes the eight of the amount.
  std::string text = withSetting.substr(3, 8);
  ScrambleText("QWERT", text);
  EXPECT_EQ(text, " 1000000");
  game.jackpot = 0;
  LoadJackpot(game);
  EXPECT_EQ(game.jackpot, 1000000);

  // Read with another key, the amount does not come back.
  visit.fake.env.erase("CHERRY_JACKPOT_KEY");
  // The key is looked up again at each load, so erasing the setting takes effect at once. The
  // leading blank now comes back as 0x20 ^ 'Q' ^ 'T' = 0x25, a '%', and the text is no longer the
  // number that was saved.
  game.jackpot = 0;
  LoadJackpot(game);
  EXPECT_NE(game.jackpot, 1000000);
}

TEST_F(JackpotTest, InvalidKeySettingFallsBackToTheDefault) {
  // Lower case, four letters, six letters, a digit among the letters, and nothing at all.
  for (const char* bad : {"qwert", "QWER", "QWERTY", "QW3RT", ""}) {
    visit.fake.env["CHERRY_JACKPOT_KEY"] = bad;
    EXPECT_EQ(JackpotKey(), "TUMBL") << bad;
    game.jackpot = 1000000;
    SaveJackpot(game);
    EXPECT_EQ(visit.ReadFile("data/JACKPOT.DAT"), kMillionRecord) << bad;
  }
}

// An entry is 30 bytes of name, 25 of amount and 10 of date, 65 in all. With one whole entry on
// file the new one starts at byte 65, over the stray "xyz".
TEST_F(JackpotTest, HighRollerEntryIsAppended) {
  const std::string earlier = WinnerRec("Earlier Winner", "2000000", "01-01-1996");
  visit.WriteFile("data/HIGHROLL.DAT", earlier + "xyz");  // a partial record is not counted
  game.player.name = Padded("JANE CALLER", 30);
  game.jackpot = 1000000;
  AddHighRoller(game);
  EXPECT_EQ(
      visit.ReadFile("data/HIGHROLL.DAT"),
      earlier + "JANE CALLER                   " + "1000000" + std::string(18, ' ') + "03-17-1996");
}

// Both functions lower the game's own amount to fifteen nines as well as the amount they write, so
// the game and the file agree afterwards.
TEST_F(JackpotTest, WinnersAboveTheCeilingAreRecordedAtTheCeiling) {
  game.player.name = "Jane Caller";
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

// ---- several nodes on one jackpot ---------------------------------------------------------

// One node's part in an interleaving: what it does, in the order the table gives.
enum class Act { Load, Grow, Win, Save };
struct NodeStep {
  // Index into the fixture's nodes, counted from 0.
  int node;
  Act act;
  int pulls = 1;  // Grow: pulls that did not hit the jackpot
};

struct Interleaving {
  const char* what;
  std::optional<double> onFile;  // JACKPOT.DAT before; nothing: a new installation
  std::vector<NodeStep> steps;
  double stored;  // JACKPOT.DAT after
};

// The nodes are plain GameState copies that share one visit's files and act one step at a time, so
// each interleaving runs the same way every time.
class NodesOnOneJackpot : public RecordsTest {
 protected:
  // Each node's game over the same files, run in the order of the steps.
  void Run(const std::vector<NodeStep>& steps) {
    for (const NodeStep& step : steps) {
      while (nodes.size() <= static_cast<std::size_t>(step.node)) nodes.push_back(game);
      // Taken only after the vector has grown, because push_back can move the elements and leave
      // an earlier reference dangling.
      GameState& node = nodes[static_cast<std::size_t>(step.node)];
      switch (step.act) {
        case Act::Load:
          LoadJackpot(node);
          break;
        case Act::Grow:
          for (int i = 0; i < step.pulls; ++i) {
            node.anyLineWon = true;  // the stake stays; only the jackpot moves
            node.jackpotWon = false;
            // Each such pull adds 5,000 to the node's own jackpot; the file does not see it until
            // a save.
            SettlePull(node);
          }
          break;
        case Act::Win:  // as the machine does it once the caller has seen the announcement
          node.player.name = "Node " + std::to_string(step.node);
          // Nothing in this class calls LoadPlayer, so the node has no ledger record of its own to
          // go back to.
          node.player.isNewPlayer = true;
          // Must come before ResetJackpot, since the entry records the jackpot being paid out. The
          // save at the end then puts the fresh amount on file.
          AddHighRoller(node);
          SavePlayer(node);
          ResetJackpot(node);
          SaveJackpot(node);
          break;
        case Act::Save:
          SaveJackpot(node);
          break;
      }
    }
  }

  // Loads into a copy, so reading the file back does not alter what any node has loaded or grown.
  double Stored() {
    GameState fresh = game;
    LoadJackpot(fresh);
    return fresh.jackpot;
  }

  std::vector<GameState> nodes;
};

constexpr int A = 0, B = 1, C = 2;

// A save adds the node's growth since its last load, save or win to whatever the file holds at
// that moment. Writing the node's own total instead would wipe out what others stored in between.
TEST_F(NodesOnOneJackpot, EverySaveKeepsWhatTheOtherNodesStoredMeanwhile) {
  // In the first case B saves 2,000,000 + 3 x 5,000 = 2,015,000, then A adds 2 x 5,000 to reach
  // 2,025,000. Where B wins first, the file is back at 1,000,000 and A's two pulls make it
  // 1,010,000.
  const Interleaving cases[] = {
      {"both nodes' growth is kept",
       2000000,
       {{A, Act::Load},
        {B, Act::Load},
        {B, Act::Grow, 3},
        {B, Act::Save},
        {A, Act::Grow, 2},
        {A, Act::Save}},
       2025000},
      {"three nodes saving in another order than they loaded",
       2000000,
       {{A, Act::Load},
        {B, Act::Load},
        {C, Act::Load},
        {C, Act::Grow, 1},
        {A, Act::Grow, 4},
        {A, Act::Save},
        {B, Act::Grow, 2},
        {C, Act::Save},
        {B, Act::Save}},
       2035000},
      {"a jackpot won on B is not restored by A, which loaded it before",
       2000000,
       {{A, Act::Load},
        {B, Act::Load},
        {B, Act::Grow, 3},
        {B, Act::Win},
        {A, Act::Grow, 2},
        {A, Act::Save}},
       1010000},
      {"A's growth from before B's win still counts, on the fresh jackpot",
       2000000,
       {{A, Act::Load}, {A, Act::Grow, 2}, {B, Act::Load}, {B, Act::Win}, {A, Act::Save}},
       1010000},
      {"growth saved by B before A's win went with the jackpot A was paid",
       2000000,
       {{A, Act::Load},
        {B, Act::Load},
        {B, Act::Grow, 4},
        {B, Act::Save},
        {A, Act::Grow, 1},
        {A, Act::Win}},
       1000000},
      {"after its own win a node adds only its growth since the win",
       2000000,
       {{A, Act::Load},
        {B, Act::Load},
        {A, Act::Grow, 3},
        {A, Act::Win},
        {A, Act::Grow, 2},
        {A, Act::Save},
        {B, Act::Grow, 1},
        {B, Act::Save}},
       1015000},
      {"two wins: the later one is stored fresh",
       2000000,
       {{A, Act::Load}, {B, Act::Load}, {A, Act::Win}, {B, Act::Grow, 2}, {B, Act::Win}},
       1000000},
      {"a second save of the same game adds nothing again",
       2000000,
       {{A, Act::Load},
        {A, Act::Grow, 2},
        {A, Act::Save},
        {A, Act::Save},
        {B, Act::Load},
        {B, Act::Save},
        {A, Act::Save}},
       2010000},
      {"a new installation: both nodes started from the fresh jackpot",
       std::nullopt,
       {{A, Act::Load},
        {B, Act::Load},
        {A, Act::Grow, 1},
        {A, Act::Save},
        {B, Act::Grow, 2},
        {B, Act::Save}},
       1015000},
  };
  for (const Interleaving& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs a clean start: without an onFile amount, the first load must meet a new
    // installation.
    std::filesystem::remove(visit.dir / "data/JACKPOT.DAT");
    if (c.onFile) {
      GameState seed = game;
      seed.jackpot = *c.onFile;
      SaveJackpot(seed);
    }
    // Drops the last case's nodes, whose growth and loaded amounts would otherwise carry over.
    nodes.clear();
    Run(c.steps);
    // Still one record, however many saves the case made.
    EXPECT_EQ(visit.ReadFile("data/JACKPOT.DAT").size(), 33u);
    EXPECT_EQ(Stored(), c.stored);
  }
}

// A loaded 2,500,000 but has no growth to add, so its save leaves B's fresh million alone.
TEST_F(NodesOnOneJackpot, AWinElsewhereLeavesTheFreshRecordWhenThisNodeDidNotGrow) {
  visit.WriteFile("data/JACKPOT.DAT", " 1 tgxr|de}" + std::string(22, ' '));  // 2,500,000
  Run({{A, Act::Load}, {B, Act::Load}, {B, Act::Win}, {A, Act::Save}});
  EXPECT_EQ(visit.ReadFile("data/JACKPOT.DAT"), kMillionRecord);
}

// The file gets 1,000,000 + 7 x 5,000, while A's game keeps only its own two pulls; a save does
// not copy the sum back into the node.
TEST_F(NodesOnOneJackpot, TheShownJackpotStaysThisNodesOwn) {
  Run({{A, Act::Load},
       {B, Act::Load},
       {B, Act::Grow, 5},
       {B, Act::Save},
       {A, Act::Grow, 2},
       {A, Act::Save}});
  EXPECT_EQ(Stored(), 1035000);
  EXPECT_EQ(nodes[A].jackpot, 1010000);  // what A's caller saw, not what another node added
}

// With no tagged amount to add to, the node's whole jackpot is written to record one.
TEST_F(NodesOnOneJackpot, WithoutATaggedRecordTheNodesOwnJackpotIsStored) {
  const std::string untagged = "2  td}r|de}" + std::string(22, ' ');
  visit.WriteFile("data/JACKPOT.DAT", untagged + untagged);
  Run({{A, Act::Load}});
  ASSERT_EQ(nodes[A].jackpot, 0);
  nodes[A].jackpot = 1000000;
  SaveJackpot(nodes[A]);
  EXPECT_EQ(visit.ReadFile("data/JACKPOT.DAT"), kMillionRecord + untagged);
}

}  // namespace
}  // namespace ct::test
