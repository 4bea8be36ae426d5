// SPDX-License-Identifier: MIT
// The visit from start to end: start-up, the ANSI gate, title, menu, machine, exit.
#include "game/main_flow.h"

#include <filesystem>
#include <ios>
#include <new>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "base/base.h"
#include "bbs/bbs.h"
#include "door/door.h"
#include "game/data_directory.h"
#include "game/installed_tree.h"
#include "game/machine.h"
#include "game/player_files.h"
#include "game/screens.h"
#include "game/setup_file.h"
#include "records/records.h"

namespace ct {

namespace {

// Carries one visit from start-up to an exit status. RunVisit fills the session, passes the ANSI
// gate, loads the player and the jackpot, then enters MainLoop, which alternates between menu and
// machine and has no exit of its own. A visit ends by unwinding instead: DoorEnded reaches
// RunCherrytumbler and becomes the exit status, while other exceptions pass through DoorErrorTrap
// first. One GameState serves the whole visit, and answers to prompts are read from
// session.lastInput.
constexpr std::string_view kProgramName = "Cherrytumbler";
constexpr std::string_view kProgramVersion = "  Version 2.3";
constexpr std::string_view kSetupFileName = "SETUP.DAT";
// The starting allowance only: each paying step in WorkOutPayline adds a free pull while the count
// is below kMostPullsPerGame.
constexpr std::int16_t kPullsPerGame = 25;
constexpr int kTrapFailedStatus = 1;

struct QuestionLine {
  int row;
  std::string_view text;
};

constexpr QuestionLine kGraphicsQuestion[] = {
    {1, "The program has detected that your board setting is"},
    {2, "for a non-ANSI mode.  This door uses ANSI graphics."},
    {3, "Therefore, you must have an ANSI compatiable system."},
    {4, "Does your system support ANSI graphics?"},
    {6, "[Y] - Yes.  This means you can play."},
    {7, "[N] - No.   Quits back to the BBS."},
    {9, "Make your selection:  [ ]"},
};

std::string UpperTrimmed(const std::string& s) {
  return UpperAscii(TrimBlanks(s));
}

// The terminal must speak ANSI; a caller whose BBS says "no colour" is asked.
void AnsiGate(GameState&) {
  if (session.bbs.ansiDetected == 0) {
    DoorClearScreen(0);
    ShowMessage(GameMessage::NeedsAnsi);
    ShowMessage(GameMessage::ReturningToBbs);
    DoorDelay(3);
    DoorExit("Y");
  }
  if (session.bbs.graphicsOn != 0) return;
  DoorClearScreen(0);
  for (const QuestionLine& line : kGraphicsQuestion) {
    DoorWrite(std::string(line.text), {.fg = 7, .row = line.row, .col = 1, .newLine = true});
  }
  std::string answer;
  do {
    DoorInput({.maxLen = 1, .echoFg = 7, .autoReturn = true, .promptFg = 13, .row = 9, .col = 24});
    answer = UpperTrimmed(session.run.lastInput);
  } while (answer != "Y" && answer != "N");
  if (answer == "N") {
    DoorClearScreen(0);
    DoorExit("Y");
  }
  session.game.graphicsAnswer = -1;
}

void BuildDataPaths(GameState& game) {
  // The directory prefix is glued to the names as it stands: it ends in a separator or is empty.
  const std::string& prefix = game.setup.dataPath;
  game.playersPath = prefix + std::string(kPlayersFileName);
  game.highRollPath = prefix + std::string(kHighRollFileName);
  game.jackpotPath = prefix + std::string(kJackpotFileName);
  game.brokeBankPath = prefix + std::string(kBrokeBankFileName);
}

void Refuse() {
  ShowMessage(GameMessage::OnceADay);
  DoorDelay(3);
  BlankMessage(GameMessage::OnceADay);
}

enum class MenuAnswer { Stay, Play };

// False means the list had no entries and nothing was drawn, so the menu is still on screen and
// can simply ask again.
bool ListShown(GameState& game, ListKind kind) {
  LoadScoreList(game, kind);
  if (!Scores().hasEntries) return false;
  ShowScoreList(kind);
  return true;
}

MenuAnswer MainMenu(GameState& game) {
  DoorClearScreen(0);
  DrawMainMenuScreen();
  for (;;) {
    // Keys typed ahead are dropped; the cursor waits between the brackets.
    DoorFlushInput(0);
    DoorWrite(" ", {.fg = 0, .bg = 7, .row = 17, .col = 51});
    for (bool again = true; again;) {
      again = false;
      DoorInput({.maxLen = 1,
                 .echoFg = 9,
                 .echoBg = 7,
                 .autoReturn = true,
                 .promptFg = 13,
                 .row = 17,
                 .col = 51});
      const std::string key = UpperTrimmed(session.run.lastInput);
      if (key == "P") {
        if (!game.playedThisSession) {
          CheckPlayedToday(game);
          game.playedThisSession = true;
          if (!game.player.playedToday) return MenuAnswer::Play;
        }
        Refuse();
      } else if (key == "I") {
        ShowInstructions();
        return MenuAnswer::Stay;
      } else if (key == "H" || key == "L" || key == "B") {
        const ListKind kind = key == "H"   ? ListKind::HighScores
                              : key == "L" ? ListKind::HighRollers
                                           : ListKind::BrokeTheBank;
        if (ListShown(game, kind)) return MenuAnswer::Stay;
      } else if (key == "Q") {
        RunExitSequence(game);
      } else {
        again = true;  // any other key is read again, without a redraw
      }
    }
  }
}

[[noreturn]] void MainLoop(GameState& game) {
  for (;;) {
    while (MainMenu(game) == MenuAnswer::Stay) {
    }
    DoorClearScreen(0);
    DrawMachineScreen();
    game.turn = 1;
    RunMachine(game);
    EndCallersGame(game);
  }
}

[[noreturn]] void RunVisit(GameState& game, const std::string& commandTail) {
  session.startup.commandLine = commandTail;
  RefuseInstalledTree();
  session.game.programName = std::string(kProgramName);
  session.game.programVersion = std::string(kProgramVersion);
  DoorStartup();
  DoorDetectTerminal();
  AnsiGate(game);
  ReadSetupFile(std::string(kSetupFileName), game.setup);
  CheckDataDirectory(game.setup);
  game.pullsPerGame = kPullsPerGame;
  BuildDataPaths(game);
  game.pullWin = 0;
  game.totalWinnings = 0;
  game.bank = 0;
  game.totalLosses = 0;
  DoorClearScreen(0);
  DrawTitleScreen();
  DoorPressEnter();
  LoadPlayer(game);
  LoadJackpot(game);
  game.playedThisSession = false;
  MainLoop(game);
}

// The trap's error code for a failure that did not come as a door fault.
int ErrorCodeFor(const std::exception& e) {
  // Derived types must be tested before their bases: filesystem_error and ios_base::failure are
  // both system_errors, and a later test would never see them.
  if (const auto* fs = dynamic_cast<const std::filesystem::filesystem_error*>(&e)) {
    return ErrorCodeForErrno(fs->code().value());
  }
  if (dynamic_cast<const std::ios_base::failure*>(&e) != nullptr) return fault::kDeviceIoError;
  if (const auto* sys = dynamic_cast<const std::system_error*>(&e)) {
    // Only these two categories have their values read as errno numbers; a number from another
    // category means something else, so it becomes a device error.
    return sys->code().category() == std::generic_category() ||
                   sys->code().category() == std::system_category()
               ? ErrorCodeForErrno(sys->code().value())
               : fault::kDeviceIoError;
  }
  if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) return 7;      // Out of Memory
  // This and length_error derive from logic_error, so they come before it; a plain logic_error,
  // such as CurrentRun() throws, falls through to 5.
  if (dynamic_cast<const std::out_of_range*>(&e) != nullptr) return 9;   // Subscript
  if (dynamic_cast<const std::length_error*>(&e) != nullptr) return 14;  // String space
  if (dynamic_cast<const std::overflow_error*>(&e) != nullptr) return fault::kOverflow;
  if (dynamic_cast<const std::range_error*>(&e) != nullptr) return fault::kOverflow;
  if (dynamic_cast<const std::logic_error*>(&e) != nullptr) return 5;  // Illegal call
  return fault::kDeviceIoError;
}

}  // namespace

void RunExitSequence(GameState& game) {
  DoorClearScreen(0);
  DrawExitBox();
  DoorPressEnter();
  DoorClearScreen(0);
  WriteBulletins(game);
  // The goodbye is in the BBS's own setting: the caller's answer held for the game only.
  session.game.graphicsAnswer = 0;
  DoorExit("Y");
}

int RunCherrytumbler(const std::string& commandTail) {
  GameState game;
  try {
    try {
      RunVisit(game, commandTail);
    } catch (const Fault& fault) {
      // The game's error handler: the BBS's graphics setting alone, then the trap.
      session.game.graphicsAnswer = 0;
      DoorErrorTrap(fault.code, fault.location, fault.what());
    } catch (const std::exception& e) {
      session.game.graphicsAnswer = 0;
      DoorErrorTrap(ErrorCodeFor(e), 0, e.what());
    }
  } catch (const RunEnded& ended) {
    return ended.exitStatus;
  } catch (const std::exception&) {
    // A fault inside the trap itself is not trapped again: the run ends at once.
    return kTrapFailedStatus;
  }
}

}  // namespace ct
