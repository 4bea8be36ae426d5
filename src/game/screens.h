// SPDX-License-Identifier: MIT
// The game's screens and screen effects: title, menu, machine, announcements, exit box,
// reel and lever animations, win marks and the one-line messages.
#pragma once

#include <array>
#include <string>

#include "game/game_state.h"

namespace ct {

// Rows of the three paylines' reel windows and the columns where the reels' texts start.
inline constexpr std::array<int, 3> kPaylineRows = {7, 10, 13};
inline constexpr std::array<int, 5> kReelColumns = {20, 29, 38, 47, 56};

// Each draws its pictures top to bottom; the caller clears the screen first and waits after.
void DrawTitleScreen();
void DrawMainMenuScreen();
void DrawMachineScreen();
void DrawExitBox();
void DrawJackpotAnnouncement();
void DrawBrokeTheBankAnnouncement();

// The reel window at (row, col) runs through the six symbols and stops on symbol.
void AnimateReel(int row, int col, int symbol);
// The lever's knob travels down from row 4 to row 6 and back.
void AnimateLever();
// oddsText left of the machine on the payline's row and its two marks blinking.
void ShowPaylineWin(int paylineNumber, const std::string& oddsText);
// Puts back what the previous pull's wins and jackpot changed (by the flags it left).
void ClearPullMarks(const GameState& game);
// Every mark of the machine blinks yellow, then five seconds' pause.
void ShowJackpotDisplay();

// The one-line messages of the game, each at its fixed place and colours.
enum class GameMessage {
  NeedsAnsi,
  ReturningToBbs,
  OnceADay,
  BetAboveJackpot,
  BetAboveBank,
  LostAllMoney,
  TurnsUsedUp,
};
void ShowMessage(GameMessage message);
// Overwrites the message with as many blanks in the same colours, without the bell.
void BlankMessage(GameMessage message);

}  // namespace ct
