// SPDX-License-Identifier: MIT
// The game room's face: the run's owners, the visit from start to end, and `--check`.
#pragma once

#include "game/check.h"
#include "game/game_run.h"
#include "game/game_state.h"
#include "game/main_flow.h"
