// SPDX-License-Identifier: MIT
// Sixteen BBS nodes running the door at once on one data directory: new players and known
// players all saved, nothing lost, nothing written twice.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <time.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "e2e/bbs_run.h"

namespace ct::test {
namespace {

constexpr int kNodes = 16;
constexpr int kPulls = 3;
constexpr int kBet = 100;
constexpr int kAllDoneMs = 60000;

std::int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

struct Player {
  Caller caller;
  bool known;
  double bank = 0, winnings = 0, losses = 0;  // as the ledger held them before
};

class SixteenNodes : public ::testing::Test {
 protected:
  void SetUp() override { root = FreshTempDir("cherry-nodes"); }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  fs::path root;
};

// Half the callers are in the ledger already (last played long ago), half are new. All
// nodes start together and play their game at the same time; the jackpot is not forced
// (the built program has no way to choose the reels), so the winners' files are left to the
// records' own test of many processes appending at once.
TEST_F(SixteenNodes, EveryNewPlayerIsAddedOnceAndEveryKnownPlayerUpdated) {
  const fs::path data = root / "data";
  fs::create_directories(data);
  std::vector<Player> players;
  std::string ledger;
  for (int i = 0; i < kNodes; ++i) {
    Player p{Caller{i % 2 == 0 ? "Known" : "New", "Player" + std::to_string(i)}, i % 2 == 0};
    if (p.known) {
      p.bank = 200000 + 1000 * i;
      p.winnings = 5000 + i;
      p.losses = 7000 + i;
      ledger += PlayerBytes(p.caller.Name(), p.winnings, p.losses, p.bank, "03-04-1995");
    }
    players.push_back(p);
  }
  WriteBytes(data / "PLAYERS.DAT", ledger);
  const std::size_t knownCount = ledger.size() / kPlayerSize;

  std::vector<std::unique_ptr<BbsNode>> nodes;
  std::vector<std::unique_ptr<ScriptedVisit>> visits;
  for (int i = 0; i < kNodes; ++i) {
    NodeOptions options;
    options.node = MakeNodeDir(root / ("node" + std::to_string(i)), data, DropKind::DoorSys,
                               players[static_cast<std::size_t>(i)].caller);
    nodes.push_back(std::make_unique<BbsNode>(options));
    visits.push_back(std::make_unique<ScriptedVisit>(*nodes.back(), kPulls, kBet));
  }
  const std::string today = TodayText();
  const std::int64_t deadline = NowMs() + kAllDoneMs;
  for (bool busy = true; busy && NowMs() < deadline;) {
    busy = false;
    for (auto& v : visits) busy = !v->Step() || busy;
  }
  for (int i = 0; i < kNodes; ++i) {
    BbsNode& node = *nodes[static_cast<std::size_t>(i)];
    const std::optional<int> status = node.WaitExit(1000);
    ASSERT_TRUE(status.has_value()) << "node " << i << " did not end:\n" << node.CallerDump();
    EXPECT_EQ(ExitCode(*status), 0) << "node " << i;
    const VisitResult& seen = visits[static_cast<std::size_t>(i)]->result();
    if (!seen.wonJackpot) {
      EXPECT_EQ(seen.pulls, kPulls) << "node " << i;
    }
    EXPECT_FALSE(visits[static_cast<std::size_t>(i)]->refused()) << "node " << i;
  }

  EXPECT_EQ(DataDirProblems(data), "");
  const std::vector<PlayerRow> rows = ReadPlayers(data / "PLAYERS.DAT");
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kNodes)) << "players lost or doubled";
  std::map<std::string, std::size_t> at;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::string name = rows[r].name.substr(0, rows[r].name.find_last_not_of(' ') + 1);
    EXPECT_TRUE(at.emplace(name, r).second) << name << " stored twice";
  }
  std::set<double> jackpotsShown;
  int winners = 0;
  for (int i = 0; i < kNodes; ++i) {
    const Player& p = players[static_cast<std::size_t>(i)];
    const VisitResult& seen = visits[static_cast<std::size_t>(i)]->result();
    if (seen.wonJackpot) ++winners;
    const auto found = at.find(p.caller.Name());
    ASSERT_NE(found, at.end()) << p.caller.Name() << " is missing from the ledger";
    // Known players keep their places; the new ones come after them.
    if (p.known) {
      EXPECT_EQ(found->second, static_cast<std::size_t>(i / 2)) << p.caller.Name();
    } else {
      EXPECT_GE(found->second, knownCount) << p.caller.Name();
    }
    const PlayerRow& row = rows[found->second];
    EXPECT_TRUE(row.lastPlayed == today || row.lastPlayed == TodayText()) << p.caller.Name();
    // A jackpot is rare (a few in a hundred runs of this test) and takes the bank with it;
    // the winner's record is then checked only for being there once.
    if (seen.wonJackpot) continue;
    const double start = p.known ? p.bank : 100000;
    EXPECT_EQ(row.Bank(), start + (row.Winnings() - p.winnings) - (row.Losses() - p.losses))
        << p.caller.Name();
    EXPECT_LE(row.Losses() - p.losses, kPulls * kBet) << p.caller.Name();
    // What each caller saw last is what his record holds.
    EXPECT_EQ(seen.bank.value_or(0), row.Bank()) << p.caller.Name();
    EXPECT_EQ(seen.winnings.value_or(0), row.Winnings()) << p.caller.Name();
    EXPECT_EQ(seen.losses.value_or(0), row.Losses()) << p.caller.Name();
    if (seen.jackpot) jackpotsShown.insert(*seen.jackpot);
  }
  // Each node shows the jackpot as it loaded it, grown by its own pulls; the store keeps the
  // growth of every node's pulls, never less than a node showed.
  const std::optional<double> jackpot = ReadJackpot(data / "JACKPOT.DAT");
  ASSERT_TRUE(jackpot.has_value());
  if (winners == 0) {
    EXPECT_EQ(*jackpot, 1000000 + 5000.0 * kNodes * kPulls);
    for (double shown : jackpotsShown) EXPECT_LE(shown, *jackpot);
  } else {
    EXPECT_GE(*jackpot, 1000000) << winners << " nodes won the jackpot";
  }
  // Two winners in one run would be a hundred times rarer than one: more means the script
  // took another screen for the announcement.
  EXPECT_LE(winners, 2);

  // The bulletins are whole and list the top fifteen.
  std::vector<std::string> lines;
  ASSERT_TRUE(SplitCrLf(ReadBytes(data / "HIGH15.ASC"), lines));
  EXPECT_EQ(lines.size(), 4u + 15u);
}

}  // namespace
}  // namespace ct::test
