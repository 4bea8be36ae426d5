// The top-15 bulletins HIGH15.ANS and HIGH15.ASC, written at every orderly quit.
#pragma once

#include "game/game_state.h"

namespace ct {

void WriteBulletins(GameState& game);

}  // namespace ct
