// SPDX-License-Identifier: MIT
// Many nodes at once: new players and winners saved by separate processes at the same moment.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/money.h"
#include "game/machine.h"
#include "game/player_files.h"
#include "records/jackpot.h"
#include "records/ledger.h"
#include "records_fixture.h"

namespace ct::test {
namespace {

using ConcurrencyTest = RecordsTest;

constexpr int kNodes = 20;

std::string NodeName(int node) {
  char buf[sizeof "Node -2147483648"];  // room for any int, so never cut short
  std::snprintf(buf, sizeof buf, "Node %02d", node);
  return buf;
}

// One node's game-over: the caller, loaded as a new player before any node saved, wins the
// jackpot, breaks the bank and is saved. Returns the process's exit status.
int RunNode(GameState game, const std::string& caller, double amount, int readyFd, int goFd) {
  try {
    session.bbs.userName = caller;
    LoadPlayer(game);
    if (!game.player.isNewPlayer) return 3;
    char byte = 1;
    if (write(readyFd, &byte, 1) != 1) return 4;
    if (read(goFd, &byte, 1) != 0) return 5;  // blocks until every node is loaded
    game.jackpot = amount;
    AddHighRoller(game);
    game.bank = 1e15;
    AddBrokeTheBank(game);
    game.bank = amount;
    SavePlayer(game);
    return 0;
  } catch (...) {
    return 2;
  }
}

TEST_F(ConcurrencyTest, EveryNodesRecordsArrivePresentAndWhole) {
  const std::string existing = PlayerRec("Existing", "0", "0", "10", kToday);
  WriteRecords("data/PLAYERS.DAT", {existing});

  // Nodes 1..20 are different callers; two more nodes carry the same caller as node 1.
  std::vector<std::string> callers;
  for (int node = 1; node <= kNodes; ++node) callers.push_back(NodeName(node));
  callers.push_back(NodeName(1));
  callers.push_back(NodeName(1));

  int ready[2], go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  std::vector<pid_t> children;
  for (std::size_t i = 0; i < callers.size(); ++i) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(ready[0]);
      close(go[1]);
      _exit(RunNode(game, callers[i], 1000000 + static_cast<double>(i), ready[1], go[0]));
    }
    children.push_back(pid);
  }
  close(ready[1]);
  close(go[0]);
  for (std::size_t i = 0; i < callers.size(); ++i) {
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1) << "a node did not load";
  }
  close(go[1]);  // every node goes at once
  close(ready[0]);
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "node status " << status;
  }

  // The ledger: the old record, then each caller once, whole, in some order.
  const std::string ledger = visit.ReadFile("data/PLAYERS.DAT");
  ASSERT_EQ(ledger.size(), 115u * (1 + kNodes));
  EXPECT_EQ(ledger.substr(0, 115), existing);
  std::map<std::string, int> seen;
  for (std::size_t at = 115; at < ledger.size(); at += 115) {
    const std::string record = ledger.substr(at, 115);
    const std::string name = record.substr(0, 30);
    ++seen[name];
    EXPECT_EQ(record.substr(30, 50), Padded("0", 25) + Padded("0", 25)) << name;
    EXPECT_EQ(record.substr(105), kToday) << name;
    EXPECT_EQ(record.substr(80, 2), "10") << name;  // the bank: one of the 100000xx amounts
  }
  for (int node = 1; node <= kNodes; ++node) EXPECT_EQ(seen[Padded(NodeName(node), 30)], 1);

  // The winners' files: one whole entry per node.
  for (const char* file : {"data/HIGHROLL.DAT", "data/BROKEBNK.DAT"}) {
    const std::string bytes = visit.ReadFile(file);
    ASSERT_EQ(bytes.size(), 65u * callers.size()) << file;
    std::map<std::string, int> winners;
    for (std::size_t at = 0; at < bytes.size(); at += 65) {
      const std::string record = bytes.substr(at, 65);
      ++winners[record.substr(0, 30)];
      EXPECT_EQ(record.substr(55), kToday) << file;
      EXPECT_NE(record[30], ' ') << file;
    }
    EXPECT_EQ(winners[Padded(NodeName(1), 30)], 3) << file;
    for (int node = 2; node <= kNodes; ++node) EXPECT_EQ(winners[Padded(NodeName(node), 30)], 1);
  }

  // The jackpot: one node's whole record, the last to save.
  EXPECT_EQ(visit.ReadFile("data/JACKPOT.DAT").size(), 33u);
  game.jackpot = 0;
  LoadJackpot(game);
  EXPECT_GE(game.jackpot, 1000000);
  EXPECT_LT(game.jackpot, 1000000 + static_cast<double>(callers.size()));
}

// ---- the jackpot, grown and won on many nodes at once -------------------------------------

constexpr int kJackpotNodes = 48;
constexpr double kJackpotOnFile = 3000000;

bool IsWinner(int node) {
  return node % 8 == 3;
}
int GrowerPulls(int node) {
  return 1 + node % 7;
}
int PullsBeforeWin(int node) {
  return 1 + node % 5;
}
int PullsAfterWin(int node) {
  return node % 3;
}

void GrowJackpot(GameState& game, int pulls) {
  for (int i = 0; i < pulls; ++i) {
    game.anyLineWon = true;
    game.jackpotWon = false;
    SettlePull(game);
  }
}

// Blocks until the other end closes the pipe.
bool AwaitGo(int fd) {
  char byte;
  return read(fd, &byte, 1) == 0;
}

// One node's game: loaded with every other node before any saves. A winner grows the jackpot,
// wins it and stores the fresh one, then (once every winner has) grows it again; a grower
// grows it after the wins, saving after each pull.
int RunJackpotNode(GameState game, int node, int readyFd, int winsGoFd, int wonFd, int savesGoFd) {
  try {
    session.bbs.userName = (IsWinner(node) ? "Winner " : "Grower ") + std::to_string(node);
    LoadPlayer(game);
    LoadJackpot(game);
    if (game.jackpot != kJackpotOnFile) return 3;
    char byte = 1;
    if (write(readyFd, &byte, 1) != 1) return 4;
    if (!AwaitGo(winsGoFd)) return 5;
    if (IsWinner(node)) {
      GrowJackpot(game, PullsBeforeWin(node));
      AddHighRoller(game);
      game.bank = 0;
      SavePlayer(game);
      ResetJackpot(game);
      SaveJackpot(game);
      if (write(wonFd, &byte, 1) != 1) return 4;
      if (!AwaitGo(savesGoFd)) return 5;
      GrowJackpot(game, PullsAfterWin(node));
      SaveJackpot(game);
      return 0;
    }
    if (!AwaitGo(savesGoFd)) return 5;
    for (int pull = 1; pull <= GrowerPulls(node); ++pull) {
      GrowJackpot(game, 1);
      if (pull < GrowerPulls(node)) SaveJackpot(game);
    }
    SavePlayer(game);
    return 0;
  } catch (...) {
    return 2;
  }
}

TEST_F(ConcurrencyTest, TheJackpotKeepsEveryNodesGrowthAndNoNodeBringsBackAPaidOne) {
  {
    GameState seed = game;
    seed.jackpot = kJackpotOnFile;
    SaveJackpot(seed);
  }
  int ready[2], winsGo[2], won[2], savesGo[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(winsGo), 0);
  ASSERT_EQ(pipe(won), 0);
  ASSERT_EQ(pipe(savesGo), 0);
  std::vector<pid_t> children;
  for (int node = 0; node < kJackpotNodes; ++node) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(ready[0]);
      close(winsGo[1]);
      close(won[0]);
      close(savesGo[1]);
      _exit(RunJackpotNode(game, node, ready[1], winsGo[0], won[1], savesGo[0]));
    }
    children.push_back(pid);
  }
  close(ready[1]);
  close(winsGo[0]);
  close(won[1]);
  close(savesGo[0]);
  char byte;
  for (int node = 0; node < kJackpotNodes; ++node) {
    ASSERT_EQ(read(ready[0], &byte, 1), 1) << "a node did not load";
  }
  close(winsGo[1]);  // the winners win, all at once
  double kept = kJackpotAfterWin;
  std::multiset<double> wins;
  for (int node = 0; node < kJackpotNodes; ++node) {
    if (IsWinner(node)) {
      ASSERT_EQ(read(won[0], &byte, 1), 1) << "a winner did not store the fresh jackpot";
      wins.insert(kJackpotOnFile + kJackpotGrowth * PullsBeforeWin(node));
      kept += kJackpotGrowth * PullsAfterWin(node);
    } else {
      kept += kJackpotGrowth * GrowerPulls(node);
    }
  }
  close(savesGo[1]);  // every node saves its growth, all at once
  close(ready[0]);
  close(won[0]);
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "node status " << status;
  }

  EXPECT_EQ(visit.ReadFile("data/JACKPOT.DAT").size(), 33u);
  GameState stored = game;
  LoadJackpot(stored);
  EXPECT_EQ(stored.jackpot, kept);

  // Each winner was paid the jackpot as his own node saw it.
  const std::string highRollers = visit.ReadFile("data/HIGHROLL.DAT");
  ASSERT_EQ(highRollers.size(), 65u * wins.size());
  std::multiset<double> recorded;
  for (std::size_t at = 0; at < highRollers.size(); at += 65) {
    recorded.insert(std::stod(highRollers.substr(at + 30, 25)));
  }
  EXPECT_EQ(recorded, wins);
  EXPECT_EQ(visit.ReadFile("data/PLAYERS.DAT").size(), 115u * kJackpotNodes);
}

}  // namespace
}  // namespace ct::test
