// SPDX-License-Identifier: MIT
// A caller's whole visit through each kind of drop file, as BBS software on Linux runs the
// door: then every file the BBS and the game keep is looked at.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "e2e/bbs_run.h"
#include "support/pty_process.h"  // SameTermios

namespace ct::test {
namespace {

constexpr int kPulls = 3;
constexpr int kBet = 100;
constexpr double kStartingBank = 100000;
constexpr double kFreshJackpot = 1000000;
constexpr double kJackpotGrowth = 5000;

const char* const kAsciiHeading =
    "                 C h e r r y t u m b l e r   H i g h   S c o r e s";

// The JACKPOT.DAT record for an amount, built from the file's layout.
std::string JackpotBytes(double amount) {
  std::string text = std::to_string(static_cast<long long>(amount));
  text.insert(text.begin(), ' ');  // the sign position
  for (std::size_t i = 0; i < text.size(); ++i) {
    text[i] = static_cast<char>(text[i] ^ kJackpotKey[i % kJackpotKey.size()]);
  }
  text.resize(30, ' ');
  return "1  " + text;
}

struct Seeded {
  std::string name;
  double bank;
};
// Two players already in the ledger, one richer and one poorer than a new caller.
const Seeded kSeeded[] = {{"Alice Banks", 5000000}, {"Bob Carter", 50000}};

class BbsVisit : public ::testing::TestWithParam<DropKind> {
 protected:
  void SetUp() override {
    root = FreshTempDir("cherry-visit");
    for (const Seeded& p : kSeeded) seededLedger += PlayerBytes(p.name, 0, 0, p.bank, "01-02-1996");
    fs::create_directories(root / "data");
    WriteBytes(root / "data" / "PLAYERS.DAT", seededLedger);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  // One visit through the node's drop file; every file checked afterwards.
  void VisitAndCheck(NodeOptions options) {
    const NodeDir& n = options.node;
    const int before = MinuteOfDay();
    const std::string today = TodayText();
    VisitResult result;
    std::string why;
    int status = -1;
    std::string callerDump;
    {
      BbsNode node(options);
      ASSERT_TRUE(StandardVisit(node, kPulls, true, result, why)) << why;
      status = *node.WaitExit(1000);
      callerDump = node.CallerDump();
      EXPECT_GE(node.probesAnswered(), 1) << "the door never asked the terminal";
      ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
      EXPECT_EQ(WEXITSTATUS(status), 0) << node.ErrorOutput();
      EXPECT_TRUE(node.CallerShows("Thank you for using")) << callerDump;
      // The BBS gets its line back as it left it (a port the door drove itself is left
      // without hang-up-on-close, so that the door's own closes never drop the caller).
      termios found = node.CallerStartTermios();
      termios now = node.CallerTermios();
      if (options.line == LineKind::Uart) found.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
      EXPECT_TRUE(SameTermios(found, now)) << "the caller's line was not put back as found";
    }
    const int after = MinuteOfDay();
    ASSERT_EQ(result.pulls, kPulls);

    // The ledger: the two players as they were, then the caller, whole and consistent.
    const std::string ledger = ReadBytes(n.data / "PLAYERS.DAT");
    ASSERT_EQ(ledger.size(), 3 * kPlayerSize) << "PLAYERS.DAT is not three whole records";
    EXPECT_EQ(ledger.substr(0, seededLedger.size()), seededLedger);
    const PlayerRow me = ReadPlayers(n.data / "PLAYERS.DAT").at(2);
    EXPECT_EQ(me.name, (n.drop.ledgerName + std::string(30, ' ')).substr(0, 30))
        << "the drop file's caller did not reach the ledger";
    EXPECT_TRUE(me.lastPlayed == today || me.lastPlayed == TodayText()) << me.lastPlayed;
    EXPECT_EQ(DataDirProblems(n.data), "");
    EXPECT_EQ(me.Bank(), kStartingBank + me.Winnings() - me.Losses());
    EXPECT_LE(me.Losses(), kPulls * kBet);
    EXPECT_EQ(static_cast<long long>(me.Losses()) % kBet, 0);
    // What the caller saw before quitting is what was saved.
    EXPECT_EQ(result.bank.value_or(0), me.Bank()) << callerDump;
    EXPECT_EQ(result.winnings.value_or(0), me.Winnings());
    EXPECT_EQ(result.losses.value_or(0), me.Losses());

    // The jackpot grew by its step at every pull that did not hit it.
    const double jackpot = kFreshJackpot + kPulls * kJackpotGrowth;
    EXPECT_EQ(ReadBytes(n.data / "JACKPOT.DAT"), JackpotBytes(jackpot));
    EXPECT_EQ(result.jackpot.value_or(0), jackpot);

    // The bulletins: the three players by bank, written whole and copied for the BBS.
    std::vector<std::string> lines;
    const std::string ascii = ReadBytes(n.data / "HIGH15.ASC");
    ASSERT_TRUE(SplitCrLf(ascii, lines)) << ascii;
    ASSERT_EQ(lines.size(), 4u + 3u) << ascii;
    EXPECT_EQ(lines[0], kAsciiHeading);
    const std::string name = me.name.substr(0, me.name.find_last_not_of(' ') + 1);
    EXPECT_NE(lines[4].find(kSeeded[0].name), std::string::npos) << ascii;
    EXPECT_NE(lines[5].find(name), std::string::npos) << ascii;
    EXPECT_NE(lines[6].find(kSeeded[1].name), std::string::npos) << ascii;
    const std::string ansi = ReadBytes(n.data / "HIGH15.ANS");
    ASSERT_TRUE(SplitCrLf(ansi, lines)) << ansi;
    EXPECT_EQ(lines.size(), 4u + 3u);
    EXPECT_NE(ansi.find("\x1b["), std::string::npos);
    EXPECT_LT(ansi.find(kSeeded[0].name), ansi.find(name));
    EXPECT_LT(ansi.find(name), ansi.find(kSeeded[1].name));
    EXPECT_EQ(ReadBytes(n.bulletins / "HIGH15.ASC"), ascii);
    EXPECT_EQ(ReadBytes(n.bulletins / "HIGH15.ANS"), ansi);

    EXPECT_FALSE(fs::exists(n.dir / "JAMBWERK.ERR")) << ReadBytes(n.dir / "JAMBWERK.ERR");
    // The drop file as the BBS must find it.
    EXPECT_EQ(DropFileProblems(n, before, after), "");
  }

  fs::path root;
  std::string seededLedger;
};

TEST_P(BbsVisit, TitleListingGameAndQuitLeaveEveryFileAsTheBbsNeedsIt) {
  NodeOptions options;
  options.node = MakeNodeDir(root / "node1", root / "data", GetParam(), Caller{"Carol", "Dane"});
  VisitAndCheck(options);
}

INSTANTIATE_TEST_SUITE_P(
    EveryDropFile, BbsVisit,
    ::testing::Values(DropKind::DoorSys, DropKind::UserInfoDat, DropKind::PcboardSys,
                      DropKind::UsersSys, DropKind::CallInfoBbs, DropKind::DorInfoDef,
                      DropKind::SfDoorsDat, DropKind::GtUserBbs, DropKind::TriBbsSys),
    [](const auto& paramInfo) { return std::string(DropKindName(paramInfo.param)); });

// The drop file's COM1 driven directly: the door opens the device CHERRY_COM1 names, while
// the sysop's console is its terminal and shows the caller on the status bar.
class DirectPortVisit : public BbsVisit {};

TEST_F(DirectPortVisit, TheDoorOpensThePortItselfAndTheSysopWatches) {
  NodeOptions options;
  options.node =
      MakeNodeDir(root / "node1", root / "data", DropKind::DoorSys, Caller{"Carol", "Dane", 45, 1});
  options.line = LineKind::Uart;
  VisitAndCheck(options);
}

TEST_F(DirectPortVisit, TheSysopConsoleShowsTheCallerAndIsPutBack) {
  NodeOptions options;
  options.node =
      MakeNodeDir(root / "node1", root / "data", DropKind::DoorSys, Caller{"Carol", "Dane", 45, 1});
  options.line = LineKind::Uart;
  BbsNode node(options);
  std::string why;
  ASSERT_TRUE(ReachMenu(node, why)) << why;
  EXPECT_TRUE(node.LocalShows("Carol Dane")) << node.LocalDump();
  EXPECT_TRUE(node.LocalShows("M a i n  M e n u")) << node.LocalDump();
  node.Send("Q");
  ASSERT_TRUE(node.WaitForPrompt("Thank you for playing!")) << node.CallerDump();
  node.Send("\r");
  const std::optional<int> status = node.WaitExit(kStepMs);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(ExitCode(*status), 0);
  EXPECT_TRUE(SameTermios(node.LocalTermios(), node.LocalStartTermios()))
      << "the sysop's console was not put back as found";
}

}  // namespace
}  // namespace ct::test
