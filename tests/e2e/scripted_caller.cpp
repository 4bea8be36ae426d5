// SPDX-License-Identifier: MIT
// The scripted caller's visits.
#include "e2e/scripted_caller.h"

#include <cstdlib>
#include <string>

#include "e2e/record_checks.h"

namespace ct::test {

namespace {

// Plays a caller's visit to the door by matching text on the screen and answering with keys. The
// blocking form goes through ReachMenu and then PlayAndQuit, with StandardVisit joining them
// around an optional look at the high scores; a step that does not come within its wait ends the
// visit with a reason and a screen dump. ScriptedVisit walks the same road in stages, making at
// most one move per Step call, so one loop can drive many nodes.
constexpr const char* kGraphicsQuestion = "Does your system support ANSI graphics?";
constexpr const char* kPressEnter = "Press (ENTER) to Continue";
constexpr const char* kMenuTitle = "M a i n  M e n u";
constexpr const char* kBetPrompt = "Place Your Bet:";

// The turn shown on the machine screen: "n of m".
int ShownTurn(const ScreenModel& screen) {
  // atoi stops at the first non-digit, so "7 of 50" gives 7. Text without a leading number gives
  // 0, which matches no awaited turn, as those start at 1.
  const std::string text = screen.Text(20, 24, 8);
  return std::atoi(text.c_str());
}

// The wait passed as `ok` has already run when this is entered, so the dump shows the screen as
// the wait left it. `why` is untouched on success.
bool Step(bool ok, const std::string& what, BbsNode& node, std::string& why) {
  if (!ok) why = "no " + what + " on the caller's screen:\n" + node.CallerDump();
  return ok;
}

}  // namespace

bool ReachMenu(BbsNode& node, std::string& why) {
  // Either text will do, because the door may go to the title without asking about graphics.
  const bool asked = node.WaitFor(
      [&] { return node.CallerShows(kGraphicsQuestion) || node.CallerShows(kPressEnter); },
      kStepMs);
  if (!Step(asked, "title or graphics question", node, why)) return false;
  if (node.CallerShows(kGraphicsQuestion)) {
    if (!Step(node.WaitForQuiet(), "quiet at the graphics question", node, why)) return false;
    node.Send("Y");
  }
  if (!Step(node.WaitForPrompt(kPressEnter, kStepMs), "title prompt", node, why)) return false;
  node.Send("\r");
  return Step(node.WaitForPrompt(kMenuTitle, kStepMs), "main menu", node, why);
}

bool PlayAndQuit(BbsNode& node, int pulls, int bet, VisitResult& result, std::string& why) {
  node.Send("P");
  if (!Step(node.WaitForPrompt(kBetPrompt, kStepMs), "bet prompt", node, why)) return false;
  for (int pull = 1; pull <= pulls; ++pull) {
    node.Send(std::to_string(bet) + "\r");
    // The turn counter proves the bet was taken; the bet prompt could still be standing from the
    // turn before. With 3 pulls the loop ends at turn 4.
    const bool next =
        node.WaitFor([&] { return ShownTurn(node.caller().screen) == pull + 1; }, kStepMs);
    if (!Step(next, "turn " + std::to_string(pull + 1), node, why)) return false;
    if (!Step(node.WaitForQuiet(), "quiet after the pull", node, why)) return false;
    result.pulls = pull;
  }
  const ScreenModel& s = node.caller().screen;
  // `s` refers to the live screen, so the figures must be read before Q lets the door redraw it.
  result.jackpot = ScreenMoney(s, 4, 40);
  result.bank = ScreenMoney(s, 20, 56);
  result.winnings = ScreenMoney(s, 21, 25);
  result.losses = ScreenMoney(s, 22, 25);
  node.Send("Q\r");
  if (!Step(node.WaitForPrompt("Thank you for playing!", kStepMs), "exit box", node, why)) {
    return false;
  }
  node.Send("\r");
  const std::optional<int> status = node.WaitExit(kStepMs);
  if (!status) {
    why = "the door did not end after the exit box:\n" + node.CallerDump();
    return false;
  }
  return true;
}

bool ScriptedVisit::Step() {
  // The condition never holds, so this runs out its 2 ms just to take in the door's output.
  node_.WaitFor([] { return false; }, 2);
  if (node_.Exited()) {
    stage_ = Stage::Done;
    return true;
  }
  // The door waits for a key once it has been quiet a moment.
  const bool waiting = node_.QuietForMs() >= kQuietMs;
  const auto on = [&](const char* text) { return waiting && node_.CallerShows(text); };
  const ScreenModel& s = node_.caller().screen;
  switch (stage_) {
    case Stage::Title:
      // With both texts on the screen the question is already answered, so ENTER is due, not
      // another Y.
      if (on(kGraphicsQuestion) && !node_.CallerShows(kPressEnter)) {
        node_.Send("Y");
      } else if (on(kPressEnter)) {
        node_.Send("\r");
        stage_ = Stage::Menu;
      }
      break;
    case Stage::Menu:
      if (on(kMenuTitle)) {
        node_.Send("P");
        stage_ = Stage::Game;
      }
      break;
    case Stage::Game:
      if (node_.CallerShows("once a day")) {
        refused_ = true;
        stage_ = Stage::Refused;
      } else if (on(kPressEnter)) {  // only the jackpot's announcement waits for ENTER here
        // The money fields stay empty on this path; they are read only just before Q.
        result_.wonJackpot = true;
        node_.Send("\r");
        stage_ = Stage::AfterJackpot;
      } else if (on(kBetPrompt) && ShownTurn(s) == result_.pulls + 1) {
        // `pulls` counts bets sent, so a repeated Step on an unchanged turn cannot bet twice. With
        // pulls_ at 2, bets go out at turns 1 and 2, and turn 3 quits.
        if (result_.pulls < pulls_) {
          node_.Send(std::to_string(bet_) + "\r");
          ++result_.pulls;
        } else {
          result_.jackpot = ScreenMoney(s, 4, 40);
          result_.bank = ScreenMoney(s, 20, 56);
          result_.winnings = ScreenMoney(s, 21, 25);
          result_.losses = ScreenMoney(s, 22, 25);
          node_.Send("Q\r");
          stage_ = Stage::Quitting;
        }
      }
      break;
    case Stage::Refused:  // the refusal is wiped after its three seconds; the menu reads again
      if (waiting && !node_.CallerShows("once a day")) {
        node_.Send("Q");
        stage_ = Stage::Quitting;
      }
      break;
    case Stage::AfterJackpot:  // the game is over; the menu comes back
      if (on(kMenuTitle)) {
        node_.Send("Q");
        stage_ = Stage::Quitting;
      }
      break;
    case Stage::Quitting:
      if (on("Thank you for playing!")) {
        node_.Send("\r");
        stage_ = Stage::ExitBox;
      }
      break;
    case Stage::ExitBox:
    case Stage::Done:
      break;
  }
  // A stuck visit returns false on every call, so the loop around it needs its own time limit.
  return false;
}

bool StandardVisit(BbsNode& node, int pulls, bool listing, VisitResult& result, std::string& why) {
  if (!ReachMenu(node, why)) return false;
  if (listing) {
    node.Send("H");
    // The heading is awaited first because the title uses the same ENTER prompt.
    if (!Step(node.WaitForPrompt("H i g h   S c o r e s", kStepMs), "high scores", node, why) ||
        !Step(node.WaitForPrompt(kPressEnter, kStepMs), "listing prompt", node, why)) {
      return false;
    }
    node.Send("\r");
    if (!Step(node.WaitForPrompt(kMenuTitle, kStepMs), "menu after the listing", node, why)) {
      return false;
    }
  }
  return PlayAndQuit(node, pulls, 100, result, why);
}

}  // namespace ct::test
