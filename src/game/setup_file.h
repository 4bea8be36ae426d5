// SPDX-License-Identifier: MIT
// SETUP.DAT: the sysop's five-line setup of the data directory and the bulletin copies.
#pragma once

#include <string>

#include "game/game_state.h"

namespace ct {

// Reads the five lines of the file at path (the game passes the bare name SETUP.DAT) into
// setup. Lines end in CR LF or LF and are kept whole, commas and quotes included, with
// their outer blanks removed. A missing file is fault 53, fewer than five lines fault 62, a
// path that is no regular file fault 75; bytes past the first 64 MiB are not read. A hang-up
// or an end signal while it reads ends the run.
void ReadSetupFile(const std::string& path, SetupFile& setup);

}  // namespace ct
