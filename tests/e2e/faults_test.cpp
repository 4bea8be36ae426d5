// SPDX-License-Identifier: MIT
// Faults a door meets on a real line: the caller hanging up at any moment, a full disk,
// and nodes killed outright in the middle of their visits.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <time.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "e2e/bbs_run.h"

namespace ct::test {
namespace {

std::int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The jackpot record of 1,234,000 (scrambled " 1234000", then blanks).
std::string JackpotRecord() {
  std::string text = " 1234000";
  for (std::size_t i = 0; i < text.size(); ++i) {
    text[i] = static_cast<char>(text[i] ^ kJackpotKey[i % kJackpotKey.size()]);
  }
  text.resize(30, ' ');
  return "1  " + text;
}

class DataDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = FreshTempDir("cherry-faults");
    data = root / "data";
    fs::create_directories(data);
    ledger = PlayerBytes("Alice Banks", 10, 20, 5000000, "01-02-1996") +
             PlayerBytes("Bob Carter", 0, 50000, 50000, "01-03-1996") +
             PlayerBytes("Carol Dane", 700, 300, 100400, "01-04-1996");
    WriteBytes(data / "PLAYERS.DAT", ledger);
    WriteBytes(data / "JACKPOT.DAT", JackpotRecord());
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  fs::path root, data;
  std::string ledger;
};

// ---- hang-ups ------------------------------------------------------------------------

// Drives the visit to the moment of the hang-up; false with a reason when it did not get there.
using ToTheMoment = std::function<bool(BbsNode&, std::string&)>;

struct HangUpCase {
  const char* name;
  ToTheMoment drive;
  bool answerProbe = true;
  LineKind line = LineKind::Fossil;
  bool controllingTerminal = false;
};

// Holding the door in the middle of a screen traces it; where that is not allowed, the
// moments that need it are skipped.
constexpr const char* kCannotTrace = "the door cannot be traced";

bool AtBetPrompt(BbsNode& node, std::string& why) {
  if (!ReachMenu(node, why)) return false;
  node.Send("P");
  if (!node.WaitForPrompt("Place Your Bet:", kStepMs)) {
    why = "no bet prompt:\n" + node.CallerDump();
    return false;
  }
  return true;
}

// Sends key and leads the door from write to write until its output holds `started`: the
// door is then held before its next write, in the middle of what the key set going (its
// output does not hold `finished` yet), and the hang-up comes there.
bool HeldInTheMiddle(BbsNode& node, const std::string& key, const std::string& started,
                     const std::string& finished, std::string& why) {
  constexpr int kMostWrites = 2000;
  if (!node.HoldWrites()) {
    why = std::string(kCannotTrace) + " (ptrace refused here)";
    return false;
  }
  const std::size_t from = node.caller().output.size();
  node.Send(key);
  const bool held = node.WriteUntil(
      [&] { return node.caller().output.find(started, from) != std::string::npos; }, kMostWrites);
  if (!held) {
    why = "the door never wrote \"" + started + "\":\n" + node.CallerDump();
    return false;
  }
  if (node.caller().output.find(finished, from) != std::string::npos) {
    why = "the door wrote all of it at once:\n" + node.CallerDump();
    return false;
  }
  return true;
}

void PrintTo(const HangUpCase& c, std::ostream* os) {
  *os << c.name;
}

const HangUpCase kHangUps[] = {
    {"DuringTheTerminalProbe",
     [](BbsNode& node, std::string& why) {
       const bool asked = node.WaitFor(
           [&] { return node.caller().output.find("\x1b[6n") != std::string::npos; }, kStepMs);
       if (!asked) why = "the door never sent the cursor-position request";
       return asked;
     },
     false},
    {"AtTheTitlePrompt",
     [](BbsNode& node, std::string& why) {
       const bool shown = node.WaitForPrompt("Press (ENTER) to Continue", kStepMs);
       if (!shown) why = "no title:\n" + node.CallerDump();
       return shown;
     }},
    {"AtTheMenuPrompt", ReachMenu},
    {"AtTheMenuPromptOfItsControllingTerminal", ReachMenu, true, LineKind::Fossil, true},
    {"AtTheMenuPromptOfADirectPort", ReachMenu, true, LineKind::Uart},
    {"DuringAScreenBurst",
     // The instructions partly out: their heading is, the rest is not.
     [](BbsNode& node, std::string& why) {
       return ReachMenu(node, why) && HeldInTheMiddle(node, "I", "How to play:", "to Exit", why);
     }},
    {"DuringAReelAnimation",
     // A pull partly out: its first reel has started, its last one has not.
     [](BbsNode& node, std::string& why) {
       if (!AtBetPrompt(node, why)) return false;
       node.Send("100");
       node.WaitForQuiet();
       return HeldInTheMiddle(node, "\r", "\x1b[7;20f", "\x1b[13;56f", why);
     }},
    {"DuringAThreeSecondMessage",
     [](BbsNode& node, std::string& why) {
       if (!AtBetPrompt(node, why)) return false;
       node.Send("200000\r");  // more than the bank
       const bool shown =
           node.WaitForText("You can't bet more than the amount in your bank.", kStepMs);
       if (!shown) why = "no refusal:\n" + node.CallerDump();
       return shown;
     }},
    {"AtTheExitBox",
     [](BbsNode& node, std::string& why) {
       if (!ReachMenu(node, why)) return false;
       node.Send("Q");
       const bool shown = node.WaitForPrompt("Thank you for playing!", kStepMs);
       if (!shown) why = "no exit box:\n" + node.CallerDump();
       return shown;
     }},
};

class HangUp : public DataDirTest, public ::testing::WithParamInterface<HangUpCase> {};

TEST_P(HangUp, EndsWithinASecondWritesTheDropFileBackAndSavesNothing) {
  const HangUpCase& c = GetParam();
  NodeOptions options;
  // Carol is in the ledger: a save on this path would show in her record.
  options.node = MakeNodeDir(root / "node1", data, DropKind::DoorSys, Caller{"Carol", "Dane"});
  options.answerProbe = c.answerProbe;
  options.line = c.line;
  options.lineIsControllingTerminal = c.controllingTerminal;
  // Dated back, so that the write-back shows in the file's time even where no byte changes.
  const fs::path drop = options.node.drop.path;
  const auto longAgo = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
  fs::last_write_time(drop, longAgo);

  const int before = MinuteOfDay();
  BbsNode node(options);
  std::string why;
  const bool there = c.drive(node, why);
  if (!there && why.rfind(kCannotTrace, 0) == 0) GTEST_SKIP() << why;
  ASSERT_TRUE(there) << why;
  ASSERT_FALSE(node.Exited()) << "the door ended before the hang-up:\n" << node.CallerDump();
  const std::int64_t hungUp = NowMs();
  node.HangUp();
  const std::optional<int> status = node.WaitExit(3000);
  const std::int64_t took = NowMs() - hungUp;
  ASSERT_TRUE(status.has_value()) << "still running 3 s after the hang-up";
  EXPECT_LE(took, 1000) << "the door took " << took << " ms to notice the hang-up";
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
  EXPECT_EQ(WEXITSTATUS(*status), 0);

  EXPECT_GT(fs::last_write_time(drop), longAgo + std::chrono::hours(1))
      << "the drop file was not written back";
  EXPECT_EQ(DropFileProblems(options.node, before, MinuteOfDay()), "");
  EXPECT_FALSE(fs::exists(options.node.dir / "JAMBWERK.ERR"))
      << "a hang-up is no fault: " << ReadBytes(options.node.dir / "JAMBWERK.ERR");
  EXPECT_EQ(ReadBytes(data / "PLAYERS.DAT"), ledger) << "the ledger changed on a hang-up";
  EXPECT_EQ(ReadBytes(data / "JACKPOT.DAT"), JackpotRecord());
  EXPECT_EQ(DataDirProblems(data), "");
}

INSTANTIATE_TEST_SUITE_P(AtManyMoments, HangUp, ::testing::ValuesIn(kHangUps),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// ---- a full disk -----------------------------------------------------------------------

struct DiskRoom {
  std::size_t bytes;      // the ledger may grow by this many: nothing, or part of a record
  bool bbsIgnoresSignal;  // else the file-size limit's SIGXFSZ is at its default, killing
};

void PrintTo(const DiskRoom& room, std::ostream* os) {
  *os << room.bytes << " bytes" << (room.bbsIgnoresSignal ? ", SIGXFSZ ignored by the BBS" : "");
}

class FullDisk : public DataDirTest, public ::testing::WithParamInterface<DiskRoom> {};

// A file-size limit (ulimit -f) is the full disk: the door gets EFBIG, not a fatal SIGXFSZ.
TEST_P(FullDisk, TheSaveEndsInTheTrapAndTheLedgerStaysWhole) {
  const std::size_t room = GetParam().bytes;
  NodeOptions options;
  options.node = MakeNodeDir(root / "node1", data, DropKind::DoorSys, Caller{"Dave", "Evans"});
  options.localTerminal = true;
  options.fileSizeLimit = ledger.size() + room;
  options.bbsIgnoresFileSizeSignal = GetParam().bbsIgnoresSignal;
  const std::string drop = ReadBytes(options.node.drop.path);

  BbsNode node(options);
  std::string why;
  ASSERT_TRUE(ReachMenu(node, why)) << why;
  node.Send("P");
  ASSERT_TRUE(node.WaitForPrompt("Place Your Bet:", kStepMs)) << node.CallerDump();
  node.Send("100\r");
  ASSERT_TRUE(node.WaitForText("2 of ", kStepMs)) << node.CallerDump();
  ASSERT_TRUE(node.WaitForQuiet());
  node.Send("Q\r");  // the new player's first save: his record goes after the last one

  ASSERT_TRUE(node.WaitFor(
      [&] { return node.LocalShows("Disk Full") && node.LocalShows("Aborting"); }, kStepMs))
      << node.LocalDump();
  const std::optional<int> status = node.WaitExit(kStepMs);
  ASSERT_TRUE(status.has_value());
  EXPECT_FALSE(WIFSIGNALED(*status)) << "killed by signal " << WTERMSIG(*status);
  EXPECT_EQ(ExitCode(*status), 1) << "the trap ends the run with status 1";
  EXPECT_FALSE(node.CallerShows("Thank you for playing!")) << "the visit went on after the fault";

  const std::string log = ReadBytes(options.node.dir / "JAMBWERK.ERR");
  EXPECT_NE(log.find("ERROR #  61 "), std::string::npos) << log;
  EXPECT_EQ(log.substr(log.size() < 2 ? 0 : log.size() - 2), "\r\n");

  // The records already in the ledger, and the jackpot, are as they were.
  const std::string after = ReadBytes(data / "PLAYERS.DAT");
  ASSERT_GE(after.size(), ledger.size());
  EXPECT_EQ(after.substr(0, ledger.size()), ledger);
  EXPECT_LE(after.size(), ledger.size() + room);
  EXPECT_EQ(ReadPlayers(data / "PLAYERS.DAT").size(), 3u);
  EXPECT_EQ(ReadBytes(data / "JACKPOT.DAT"), JackpotRecord());
  // The trap does not write the drop file back.
  EXPECT_EQ(ReadBytes(options.node.drop.path), drop);

  // With room on the disk again, the next new player takes record 4 whole: whatever part
  // of a record the full disk left behind is overwritten.
  NodeOptions next;
  next.node = MakeNodeDir(root / "node2", data, DropKind::DoorSys, Caller{"Erin", "Fox"});
  BbsNode again(next);
  VisitResult result;
  ASSERT_TRUE(ReachMenu(again, why)) << why;
  ASSERT_TRUE(PlayAndQuit(again, 1, 100, result, why)) << why;
  EXPECT_EQ(ReadBytes(data / "PLAYERS.DAT").size(), 4 * kPlayerSize);
  EXPECT_EQ(ReadBytes(data / "PLAYERS.DAT").substr(0, ledger.size()), ledger);
  EXPECT_EQ(ReadPlayers(data / "PLAYERS.DAT").at(3).name.substr(0, 9), "Erin Fox ");
  EXPECT_EQ(DataDirProblems(data), "");
}

INSTANTIATE_TEST_SUITE_P(Room, FullDisk,
                         ::testing::Values(DiskRoom{0, true}, DiskRoom{50, true},
                                           DiskRoom{0, false}, DiskRoom{50, false}),
                         [](const auto& paramInfo) {
                           return "Bytes" + std::to_string(paramInfo.param.bytes) +
                                  (paramInfo.param.bbsIgnoresSignal ? "" : "SignalAtItsDefault");
                         });

// ---- kill -9 ---------------------------------------------------------------------------

class KilledNodes : public DataDirTest {};

// Fifty visits on one data directory, a few at a time, each killed outright at a moment
// chosen from a fixed seed: at the probe, the title, the menu, in the game, in the saves
// and the bulletins. Whatever the moment, the record files stay whole and readable.
TEST_F(KilledNodes, RecordFilesStayWholeWhateverMomentANodeDiesAt) {
  constexpr int kVisits = 50;
  constexpr int kAtOnce = 10;
  // A whole visit of two pulls takes about two seconds, the terminal probe a few milliseconds
  // of them; the moments are drawn from the whole visit, mostly the game, the saves and the
  // way out.
  constexpr int kEarliestKillMs = 100;
  constexpr int kLatestKillMs = 2200;
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> killAt(kEarliestKillMs, kLatestKillMs);
  // Most callers are new; every fifth is one of the players already in the ledger.
  const auto callerOf = [](int visit) {
    static const Caller known[] = {{"Alice", "Banks"}, {"Bob", "Carter"}, {"Carol", "Dane"}};
    if (visit % 5 == 0) return known[(visit / 5) % 3];
    return Caller{"Caller", std::to_string(visit)};
  };
  int ended = 0, killed = 0;
  for (int first = 0; first < kVisits; first += kAtOnce) {
    struct Running {
      NodeDir dir;
      std::unique_ptr<BbsNode> node;
      std::unique_ptr<ScriptedVisit> visit;
      std::int64_t killAt;
      bool done = false;
    };
    std::vector<Running> batch;
    const int before = MinuteOfDay();
    for (int v = first; v < first + kAtOnce && v < kVisits; ++v) {
      NodeOptions options;
      options.node =
          MakeNodeDir(root / ("node" + std::to_string(v)), data, DropKind::DoorSys, callerOf(v));
      Running r;
      r.dir = options.node;
      r.node = std::make_unique<BbsNode>(options);
      r.visit = std::make_unique<ScriptedVisit>(*r.node, 2, 100);
      r.killAt = NowMs() + killAt(random);
      batch.push_back(std::move(r));
    }
    for (bool busy = true; busy;) {
      busy = false;
      for (Running& r : batch) {
        if (r.done) continue;
        busy = true;
        if (NowMs() >= r.killAt) {
          r.node->Kill(SIGKILL);
          r.node->WaitExit(2000);
          r.done = true;
          ++killed;
        } else if (r.visit->Step()) {
          r.done = true;
          ++ended;
        }
      }
    }
    // The drop file is the BBS's or the door's, never a part of one.
    for (const Running& r : batch) {
      EXPECT_EQ(DropFileProblems(r.dir, before, MinuteOfDay()), "") << r.dir.dir;
    }
  }
  EXPECT_GT(killed, 10) << "the moments chosen should catch most visits alive (" << ended
                        << " ended by themselves)";

  EXPECT_EQ(DataDirProblems(data), "");
  // Players are never moved: the three that were there first are still records 1 to 3.
  const std::vector<PlayerRow> players = ReadPlayers(data / "PLAYERS.DAT");
  ASSERT_GE(players.size(), 3u);
  EXPECT_EQ(players[0].name.substr(0, 12), "Alice Banks ");
  EXPECT_EQ(players[1].name.substr(0, 11), "Bob Carter ");
  EXPECT_EQ(players[2].name.substr(0, 11), "Carol Dane ");
  EXPECT_TRUE(ReadJackpot(data / "JACKPOT.DAT").has_value());
  // Each caller has one record at most, however his visits ended.
  std::map<std::string, int> records;
  for (const PlayerRow& p : players) ++records[p.name];
  for (const auto& [name, count] : records) EXPECT_EQ(count, 1) << name;
  // A bulletin is the old one or a new one, never a part of one.
  for (const char* name : {"HIGH15.ASC", "HIGH15.ANS"}) {
    if (!fs::exists(data / name)) continue;
    std::vector<std::string> lines;
    EXPECT_TRUE(SplitCrLf(ReadBytes(data / name), lines)) << name;
    EXPECT_GE(lines.size(), 5u) << name;
  }
}

}  // namespace
}  // namespace ct::test
