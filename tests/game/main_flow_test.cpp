// SPDX-License-Identifier: MIT
// The visit from start to end: the ANSI gate, the menu's keys, the once-a-day rule, the
// instructions and the orderly and faulty ways out.
#include "game/main_flow.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "bbs/door_session.h"
#include "bbs/drop_lines.h"
#include "game/game_fixture.h"
#include "game/machine.h"

namespace ct {
namespace {

using test::GameVisit;
using test::Visit;

// A caller run: a door configuration file naming a DOOR.SYS whose graphics line is given.
void CallerDropFile(Visit& visit, const std::string& graphics) {
  // Writes all 52 lines, most of them blank, because a DOOR.SYS value is known by its line number
  // alone. Dropping a blank line would move each value after it.
  std::string doorSys;
  for (int line = 1; line <= 52; ++line) {
    std::string text;
    switch (line) {
      case 1:
        text = "COM1:";
        break;
      case 2:
        text = "38400";
        break;
      case 6:
        text = "Y";
        break;
      case 10:
        text = "Jane Caller";
        break;
      case 19:
        text = "60";
        break;
      case 20:
        text = graphics;
        break;
      default:
        break;
    }
    doorSys += text + "\r\n";
  }
  visit.WriteFile("DOOR.SYS", doorSys);
  // The first line of the configuration names the drop file by its full path, which is how the
  // door gets from the command line to DOOR.SYS.
  visit.WriteFile("door.cfg",
                  (visit.dir / "DOOR.SYS").string() + "\r\nTest BBS\r\nSam\r\nSysop\r\n");
}

// Passed to Run in place of "LOCAL", this makes the visit a caller's instead of a local one.
std::string CallerTail(const Visit& visit) {
  return (visit.dir / "door.cfg").string();
}

bool MenuShown(const Visit& visit) {
  return visit.LocalLine(7).find("M a i n  M e n u") != std::string::npos;
}

// A cell that only a redraw would wipe.
void MarkScreen(Visit& visit) {
  // Written straight to the console and not through the door's output, so placing the mark does
  // not disturb what the test watches.
  visit.fake.consoleImpl.PutCell(1, 1, 'Z', 0x07);
}
bool MarkStillThere(const Visit& visit) {
  return visit.LocalCell(1, 1).ch == 'Z';
}

// The player and jackpot files are read before the visit and compared byte for byte after it, so
// even a rewrite with changed spacing would fail.
TEST(Flow, QuitFromTheMenuRewritesTheBulletinsAndLeavesTheGameDataAlone) {
  GameVisit v;
  test::SeedJackpot(v, 1234000);
  test::SeedSysop(v, 5000);
  const std::string players = v.ReadFile("data/PLAYERS.DAT");
  const std::string jackpot = v.ReadFile("data/JACKPOT.DAT");
  bool titleSeen = false, exitBoxSeen = false;
  v.Check([&] { titleSeen = v.localScreen().Text(12, 53, 11) == "Version 2.3"; })
      .Enter()
      .Check([&] { EXPECT_TRUE(MenuShown(v)); })
      .Type("q")
      .Check([&] { exitBoxSeen = v.localScreen().Text(9, 30, 22) == "Thank you for playing!"; })
      .Enter();
  EXPECT_EQ(v.Run("LOCAL"), 0);
  EXPECT_TRUE(titleSeen);
  EXPECT_TRUE(exitBoxSeen);
  EXPECT_EQ(v.ReadFile("data/PLAYERS.DAT"), players);
  EXPECT_EQ(v.ReadFile("data/JACKPOT.DAT"), jackpot);
  EXPECT_TRUE(v.Exists("data/HIGH15.ANS"));
  EXPECT_TRUE(v.Exists("data/HIGH15.ASC"));
  // session is global and keeps its values after Run returns, which lets the test look at them
  // here.
  EXPECT_EQ(session.game.programName, "Cherrytumbler");
  EXPECT_EQ(session.game.programVersion, "  Version 2.3");
  EXPECT_EQ(session.startup.commandLine, "LOCAL");
}

// The mark is put on the menu once it is drawn, so if it is still there after five wrong keys, the
// return among them, no key caused a redraw.
TEST(Flow, UnknownMenuKeysAreReadAgainWithoutARedraw) {
  GameVisit v;
  bool stillThere = false;
  v.Enter()
      .Check([&] { MarkScreen(v); })
      .Type("x")
      .Type("7")
      .Type(" ")
      .Enter()
      .Type("z")
      .Check([&] { stillThere = MarkStillThere(v) && MenuShown(v); })
      .Type("Q")
      .Enter();
  EXPECT_EQ(v.Run("LOCAL"), 0);
  EXPECT_TRUE(stillThere);
}

// The first game is cut to a single pull by betting the whole bank of 1000. The mark goes on after
// the return to the menu, so it tests the second P alone.
TEST(Flow, ASecondGameInOneRunIsRefusedWithoutARedraw) {
  GameVisit v;
  test::SeedJackpot(v, 1000000);
  test::SeedSysop(v, 1000);
  test::ForcedReels reels({});  // nothing pays: the whole bank is lost on the first pull
  reels.Install();
  // Messages on these rows are gone again by the next check, so watchers count them while the
  // visit runs.
  test::RowWatcher row18(v, 18), row22(v, 22);
  bool stillThere = false, machineShown = false;
  v.Enter()
      .Type("P")
      .Check([&] { machineShown = v.localScreen().Text(2, 28, 9) == "C H E R R"; })
      .Type("1000\r")
      .Check([&] { MarkScreen(v); })
      .Type("p")
      .Check([&] { stillThere = MarkStillThere(v) && MenuShown(v); })
      .Type("Q")
      .Enter();
  EXPECT_EQ(v.Run("LOCAL"), 0);
  EXPECT_TRUE(machineShown);
  EXPECT_EQ(row18.TimesSeen("You loss all your money for today.  You can play again tomorrow."), 1);
  EXPECT_EQ(row22.TimesSeen("Sorry!  You can only play Cherrytumbler once a day."), 1);
  EXPECT_TRUE(stillThere);
  const std::string record = v.ReadFile("data/PLAYERS.DAT");
  ASSERT_EQ(record.size(), 115u);
  // The lost bank is stored as 0 in its 25-character field, and the date after it is what bars
  // another game today.
  EXPECT_EQ(record.substr(80, 25), test::Padded("0", 25));
  EXPECT_EQ(record.substr(105, 10), test::kToday);
}

// Here the refusal rests on the date in the player's record, since no game was played in this run.
// The record must come through unchanged, byte for byte.
TEST(Flow, APlayerWhoPlayedTodayIsRefusedAtTheFirstP) {
  GameVisit v;
  test::SeedJackpot(v, 1000000);
  test::SeedSysop(v, 5000, 0, 0, test::kToday);
  test::RowWatcher row22(v, 22);
  bool onMenu = false;
  v.Enter().Type("P").Check([&] { onMenu = MenuShown(v); }).Type("Q").Enter();
  EXPECT_EQ(v.Run("LOCAL"), 0);
  EXPECT_EQ(row22.TimesSeen("Sorry!  You can only play Cherrytumbler once a day."), 1);
  EXPECT_TRUE(onMenu);
  EXPECT_EQ(v.ReadFile("data/PLAYERS.DAT"),
            test::PlayerRecordBytes("SysOp", 5000, 0, 0, test::kToday));
}

// E on the first page goes back to the menu, while another key, x here, turns to the second page.
// The menu's own key is tried in both cases.
TEST(Flow, InstructionsTwoPagesAndEReturnsAtOnce) {
  GameVisit v;
  bool page1 = false, menuAfterE = false, page2 = false, menuAfterPage2 = false;
  v.Enter()
      .Type("i")
      .Check([&] {
        // Samples the start of some lines and the colour of one cell in each, which catches text
        // that has moved as well as a wrong colour.
        page1 = v.localScreen().Text(1, 27, 23) == "I n s t r u c t i o n s" &&
                v.LocalCell(1, 27).fg() == 13 && v.localScreen().Text(3, 1, 12) == "How to play:" &&
                v.LocalCell(3, 1).fg() == 14 &&
                v.localScreen().Text(4, 5, 20) == "New players will sta" &&
                v.localScreen().Text(21, 5, 20) == "This will display al" &&
                v.LocalCell(21, 5).fg() == 7;
      })
      .Type("e")
      .Check([&] { menuAfterE = MenuShown(v); })
      .Type("I")
      .Type("x")
      .Check([&] {
        // Reads odds and symbols from both halves of the payoff table, each symbol with its own
        // colour, and the bullet character on row 15.
        page2 = v.localScreen().Text(3, 1, 13) == "Payoff table:" && v.LocalCell(3, 1).fg() == 14 &&
                v.localScreen().Text(6, 28, 7) == "40 to 1" && v.LocalCell(6, 28).fg() == 13 &&
                v.localScreen().Text(6, 9, 9) == "X X X X X" && v.LocalCell(6, 9).fg() == 4 &&
                v.localScreen().Text(7, 9, 1) == "O" && v.LocalCell(7, 9).fg() == 8 &&
                v.localScreen().Text(16, 48, 19) == "=7= =7= =7= =7= =7=" &&
                v.LocalCell(16, 48).fg() == 15 && v.LocalCell(15, 1).ch == 0xFE &&
                v.LocalCell(15, 1).fg() == 11 && v.localScreen().Text(8, 71, 6) == "2 to 1";
      })
      .Enter()
      .Check([&] { menuAfterPage2 = MenuShown(v); })
      .Type("Q")
      .Enter();
  EXPECT_EQ(v.Run("LOCAL"), 0);
  EXPECT_TRUE(page1);
  EXPECT_TRUE(menuAfterE);
  EXPECT_TRUE(page2);
  EXPECT_TRUE(menuAfterPage2);
}

// The drop file's word is not enough: the terminal itself has to answer. When it does not, the
// visit ends with exit code 0, as a refusal and not an error.
TEST(Flow, ATerminalThatDoesNotAnswerGetsTheTwoLineNoticeOnly) {
  GameVisit v;
  CallerDropFile(v, "GR");  // the BBS says colour, but the terminal never answers the probe
  v.fake.lineImpl.answersProbe = false;
  bool noticeSeen = false;
  test::RowWatcher row1(v, 1), row2(v, 2);
  EXPECT_EQ(v.Run(CallerTail(v)), 0);
  noticeSeen = row1.TimesSeen("This door program requires ANSI.SYS compatibility.") == 1 &&
               row2.TimesSeen("Returning you back to the BBS...") == 1;
  EXPECT_TRUE(noticeSeen);
  // The watchers above saw the local screen; this is what went down the line to the caller.
  const std::string& sent = v.fake.lineImpl.received;
  EXPECT_NE(sent.find("This door program requires ANSI.SYS compatibility."), std::string::npos);
  EXPECT_NE(sent.find("Returning you back to the BBS..."), std::string::npos);
  EXPECT_EQ(sent.find("Version 2.3"), std::string::npos);  // no title
  // The bulletins are written on the way out of the game, which this visit did not enter.
  EXPECT_FALSE(v.Exists("data/HIGH15.ANS"));
}

// Wrong keys come before the real answer in each visit. If one of them counted, the no or the yes
// that follows would be read by something else and the checks would fail.
TEST(Flow, TheGraphicsQuestionTakesOnlyYOrN) {
  // Each answer needs a new visit, since a visit runs its script once.
  for (const char* answer : {"n", "N"}) {
    GameVisit v;
    CallerDropFile(v, "NG");
    bool asked = false;
    v.Check([&] {
       asked = v.localScreen().Text(4, 1, 39) == "Does your system support ANSI graphics?" &&
               v.localScreen().Text(9, 1, 25) == "Make your selection:  [ ]";
     })
        .Caller("x")
        .Caller("\r")
        .Caller(answer);
    EXPECT_EQ(v.Run(CallerTail(v)), 0) << answer;
    EXPECT_TRUE(asked) << answer;
    EXPECT_EQ(v.fake.lineImpl.received.find("Version 2.3"), std::string::npos) << answer;
    EXPECT_FALSE(v.Exists("data/HIGH15.ANS")) << answer;
  }
  GameVisit v;
  CallerDropFile(v, "NG");
  // Starts at 0 and becomes -1 only if colour is in effect while the title is up, so a check that
  // did not run fails as well.
  int graphicsDuringGame = 0;
  bool titleInColour = false;
  v.Caller("q")
      .Caller("y")
      .Check([&] {
        graphicsDuringGame = ColourInEffect() ? -1 : 0;
        // Read from the caller's screen, to show that the yes changed what is sent and not just a
        // setting.
        titleInColour = v.CallerCell(9, 31).fg() == 14 && v.CallerCell(9, 31).blink();
      })
      .Caller("\r")
      .Caller("Q")
      .Caller("\r");
  EXPECT_EQ(v.Run(CallerTail(v)), 0);
  EXPECT_EQ(graphicsDuringGame, -1);
  EXPECT_EQ(session.bbs.graphicsOn, 0);  // the BBS's own answer is never changed
  EXPECT_FALSE(ColourInEffect());        // the BBS's setting is back before the goodbye
  EXPECT_TRUE(titleInColour);
}

// An exit the door makes itself (here the caller hangs up at the title) goes past the game's
// own way out: the caller's yes to the graphics question is still in force, but it is the
// game's, and the BBS gets back its own answer.
TEST(Flow, ADoorInitiatedExitHandsTheBbsItsOwnGraphicsAnswer) {
  GameVisit v;
  CallerDropFile(v, "NG");
  bool colourAtTitle = false;
  v.Caller("y").Check([&] { colourAtTitle = ColourInEffect(); }).HangUp();
  // The exit code is left unchecked; this test is about what the exit leaves behind.
  v.Run(CallerTail(v));
  EXPECT_TRUE(colourAtTitle);
  EXPECT_EQ(session.bbs.graphicsOn, 0);
  const std::string written = v.ReadFile("DOOR.SYS");
  int present = 0;
  // present receives the number of lines found, and the 52 asked for is just the upper limit.
  const auto lines = SplitDropLines(written, 52, false, present);
  EXPECT_EQ(present, 32) << written;  // no main directory: the format's first 32 lines
  EXPECT_EQ(lines[19], "NG");
}

// The caller's Y differs from the NG in the drop file, so the BBS's value of 0 after the failure
// shows that the answer did not leak into it.
TEST(Flow, AMissingSetupFileEndsInTheTrapWithTheBbsGraphicsBack) {
  GameVisit v;
  CallerDropFile(v, "NG");
  std::filesystem::remove(v.dir / "SETUP.DAT");
  v.Caller("Y");
  EXPECT_EQ(v.Run(CallerTail(v)), 1);
  EXPECT_EQ(session.bbs.graphicsOn, 0);
  const std::string log = v.ReadFile("JAMBWERK.ERR");
  EXPECT_NE(log.find("ERROR #  53 "), std::string::npos) << log;
}

TEST(Flow, AShortSetupFileIsInputPastEnd) {
  GameVisit v;
  // The file exists but stops after a path and a blank line, so reading fails later than for a
  // missing file and is logged under 62 instead of 53.
  v.WriteFile("SETUP.DAT", "data/\r\n\r\n");
  EXPECT_EQ(v.Run("LOCAL"), 1);
  EXPECT_NE(v.ReadFile("JAMBWERK.ERR").find("ERROR #  62 "), std::string::npos);
}

// The exception is thrown from the source of the reels' random numbers, in the middle of a pull,
// and is not one of the door's own. It still has to end in a log entry and exit code 1.
TEST(Flow, AnyOtherFailureReachesTheTrapToo) {
  GameVisit v;
  test::SeedJackpot(v, 1000000);
  SetReelUniformSource([]() -> double { throw std::length_error("no room"); });
  v.Enter().Type("P").Type("10\r");
  EXPECT_EQ(v.Run("LOCAL"), 1);
  // The source outlives the visit, so it is put back here, or the next test to draw reels would
  // throw too.
  SetReelUniformSource(nullptr);
  EXPECT_NE(v.ReadFile("JAMBWERK.ERR").find("ERROR #  14 "), std::string::npos);
}

}  // namespace
}  // namespace ct
