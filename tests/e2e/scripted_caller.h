// SPDX-License-Identifier: MIT
// The scripted caller: a visit from the title to the exit, blocking or stepped.
#pragma once

#include <optional>
#include <string>

#include "e2e/pty_node.h"

namespace ct::test {

// ---- the scripted caller ---------------------------------------------------------------

constexpr int kStepMs = 15000;

// What a caller did on a visit, as the screen showed it before Q.
struct VisitResult {
  int pulls = 0;
  std::optional<double> bank, jackpot, winnings, losses;
  // Five Sevens came up: the game ended with the announcement, and the bank went with it.
  bool wonJackpot = false;
};

// Through the terminal probe, the graphics question (answered Y) and the title, to the menu.
// False (with a reason) when a step did not come.
bool ReachMenu(BbsNode& node, std::string& why);
// From the menu: P, `pulls` bets of `bet`, Q, the exit box's ENTER, the end of the door.
bool PlayAndQuit(BbsNode& node, int pulls, int bet, VisitResult& result, std::string& why);
// The whole visit: menu, the high scores (H) when `listing`, the game, quit.
bool StandardVisit(BbsNode& node, int pulls, bool listing, VisitResult& result, std::string& why);

// The same visit as a small state machine stepped without blocking, so that many visits can
// run at once: title, menu, P, `pulls` bets, Q, the exit box (or, for a caller refused by the
// once-a-day rule, Q from the menu).
class ScriptedVisit {
 public:
  ScriptedVisit(BbsNode& node, int pulls, int bet) : node_(node), pulls_(pulls), bet_(bet) {}
  // Reads what has come and acts on what the screen shows; true once the door has ended.
  bool Step();
  // How far the visit got: 0 title, 1 menu, 2 game, 3 quitting, 4 exit box, 5 refused.
  int stage() const { return static_cast<int>(stage_); }
  bool refused() const { return refused_; }
  const VisitResult& result() const { return result_; }

 private:
  enum class Stage { Title, Menu, Game, Quitting, ExitBox, Refused, Done, AfterJackpot };
  BbsNode& node_;
  int pulls_, bet_;
  Stage stage_ = Stage::Title;
  bool refused_ = false;
  VisitResult result_;
};

}  // namespace ct::test
