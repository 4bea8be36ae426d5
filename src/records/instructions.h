// SPDX-License-Identifier: MIT
// The two instruction pages reached from the main menu: how to play, and the payoff table.
#pragma once

namespace ct {

// Shows the rules, then (unless E is answered) the payoff table; returns to the menu.
void ShowInstructions();

}  // namespace ct
