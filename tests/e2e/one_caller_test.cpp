// SPDX-License-Identifier: MIT
// One caller on several nodes at once: one of them plays the day's game, every other is
// refused as on a second game that day, and the ledger keeps the one game's result.
#include <gtest/gtest.h>
#include <time.h>

#include <csignal>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "e2e/bbs_run.h"

namespace ct::test {
namespace {

constexpr int kPulls = 3;
constexpr int kBet = 100;
constexpr int kAllDoneMs = 90000;

std::int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::string Trimmed(const std::string& name) {
  return name.substr(0, name.find_last_not_of(' ') + 1);
}

class OneCallerManyNodes : public ::testing::Test {
 protected:
  void SetUp() override {
    root = FreshTempDir("cherry-one-caller");
    data = root / "data";
    fs::create_directories(data);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  // One node for each caller given, all started together and stepped until every visit ends.
  void RunTogether(const std::vector<Caller>& callers) {
    for (std::size_t i = 0; i < callers.size(); ++i) {
      NodeOptions options;
      options.node = MakeNodeDir(root / ("node" + std::to_string(nodes.size())), data,
                                 DropKind::DoorSys, callers[i]);
      nodes.push_back(std::make_unique<BbsNode>(options));
      visits.push_back(std::make_unique<ScriptedVisit>(*nodes.back(), kPulls, kBet));
    }
    const std::int64_t deadline = NowMs() + kAllDoneMs;
    for (bool busy = true; busy && NowMs() < deadline;) {
      busy = false;
      for (auto& v : visits) busy = !v->Step() || busy;
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      const std::optional<int> status = nodes[i]->WaitExit(1000);
      ASSERT_TRUE(status.has_value()) << "node " << i << " did not end:\n"
                                      << nodes[i]->CallerDump();
      EXPECT_EQ(ExitCode(*status), 0) << "node " << i;
    }
  }

  // The ledger's record of name, found exactly once.
  std::optional<PlayerRow> OnlyRecordOf(const std::string& name) const {
    std::optional<PlayerRow> found;
    for (const PlayerRow& row : ReadPlayers(data / "PLAYERS.DAT")) {
      if (Trimmed(row.name) != name) continue;
      EXPECT_FALSE(found.has_value()) << name << " is stored twice";
      found = row;
    }
    return found;
  }

  // Of the nodes of each caller exactly one played, the others were refused, and the caller's
  // record holds what the one game ended with.
  void ExpectOneGameEach(const std::vector<Caller>& callers) {
    std::map<std::string, std::vector<std::size_t>> played;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      const std::string name = callers[i].Name();
      played[name];
      if (!visits[i]->refused()) played[name].push_back(i);
    }
    for (const auto& [name, games] : played) {
      ASSERT_EQ(games.size(), 1u) << name << " played on " << games.size() << " nodes";
      const VisitResult& seen = visits[games.front()]->result();
      const std::optional<PlayerRow> row = OnlyRecordOf(name);
      ASSERT_TRUE(row.has_value()) << name << " is missing from the ledger";
      EXPECT_EQ(row->lastPlayed, TodayText()) << name;
      if (seen.wonJackpot) continue;  // the bank went with the jackpot
      EXPECT_EQ(seen.pulls, kPulls) << name;
      EXPECT_EQ(seen.bank.value_or(-1), row->Bank()) << name;
      EXPECT_EQ(seen.losses.value_or(0), row->Losses()) << name;  // none shows as blank
    }
    EXPECT_EQ(DataDirProblems(data), "");
  }

  fs::path root, data;
  std::vector<std::unique_ptr<BbsNode>> nodes;
  std::vector<std::unique_ptr<ScriptedVisit>> visits;
};

// The same caller logged in on two nodes presses P on both at once (a known player who last
// played long ago): one game, one refusal, and the refused node's older figures never reach
// the ledger.
TEST_F(OneCallerManyNodes, TwoNodesOneCallerOneGameOneRefusal) {
  const Caller ann{"Ann", "Lee"};
  WriteBytes(data / "PLAYERS.DAT", PlayerBytes(ann.Name(), 5000, 7000, 200000, "03-04-1995"));
  RunTogether({ann, ann});
  ExpectOneGameEach({ann, ann});
  EXPECT_EQ(ReadPlayers(data / "PLAYERS.DAT").size(), 1u);
}

// Sixteen nodes, four callers each on four of them (two known, two new): each caller plays
// once, and each is one record.
TEST_F(OneCallerManyNodes, SixteenNodesFourCallersEachOnFour) {
  const std::vector<Caller> people = {
      {"Known", "One"}, {"Known", "Two"}, {"New", "Three"}, {"New", "Four"}};
  std::string ledger;
  for (int i = 0; i < 2; ++i) {
    ledger +=
        PlayerBytes(people[static_cast<std::size_t>(i)].Name(), 0, 0, 300000 + i, "03-04-1995");
  }
  WriteBytes(data / "PLAYERS.DAT", ledger);
  std::vector<Caller> callers;
  for (int node = 0; node < 16; ++node)
    callers.push_back(people[static_cast<std::size_t>(node % 4)]);
  RunTogether(callers);
  ExpectOneGameEach(callers);
  const std::vector<PlayerRow> rows = ReadPlayers(data / "PLAYERS.DAT");
  ASSERT_EQ(rows.size(), 4u) << "players lost or doubled";
  // The known players keep their places.
  EXPECT_EQ(Trimmed(rows[0].name), people[0].Name());
  EXPECT_EQ(Trimmed(rows[1].name), people[1].Name());
}

// A game that ends without its save (the caller hangs up mid-game, or the door is killed)
// leaves the day as it was: the claim went with the process, and the next visit plays.
TEST_F(OneCallerManyNodes, AGameEndedMidwayLeavesTheDayFree) {
  const Caller bo{"Bo", "Reed"};
  WriteBytes(data / "PLAYERS.DAT", PlayerBytes(bo.Name(), 0, 0, 150000, "03-04-1995"));
  for (const int sig : {0, SIGKILL}) {
    SCOPED_TRACE(sig == 0 ? "hang-up" : "kill -9");
    NodeOptions options;
    options.node = MakeNodeDir(root / ("gone" + std::to_string(sig)), data, DropKind::DoorSys, bo);
    BbsNode gone(options);
    std::string why;
    ASSERT_TRUE(ReachMenu(gone, why)) << why;
    gone.Send("P");
    ASSERT_TRUE(gone.WaitForPrompt("Place Your Bet:", kStepMs)) << gone.CallerDump();
    gone.Send(std::to_string(kBet) + "\r");
    ASSERT_TRUE(gone.WaitForQuiet(500, kStepMs)) << gone.CallerDump();
    if (sig == 0) {
      gone.HangUp();
    } else {
      gone.Kill(sig);
    }
    ASSERT_TRUE(gone.WaitExit(kStepMs).has_value());
    const std::optional<PlayerRow> before = OnlyRecordOf(bo.Name());
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(before->lastPlayed, "03-04-1995") << "the unfinished game was saved";
  }
  NodeOptions options;
  options.node = MakeNodeDir(root / "again", data, DropKind::DoorSys, bo);
  BbsNode again(options);
  VisitResult seen;
  std::string why;
  ASSERT_TRUE(StandardVisit(again, 1, false, seen, why)) << why;
  const std::optional<PlayerRow> row = OnlyRecordOf(bo.Name());
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->lastPlayed, TodayText());
  if (!seen.wonJackpot) {
    EXPECT_EQ(seen.bank.value_or(-1), row->Bank());
  }
}

}  // namespace
}  // namespace ct::test
