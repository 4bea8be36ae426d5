// SPDX-License-Identifier: MIT
// Whether the user the door runs as may keep the game's records in the data directory: asked
// before the title, so that a set-up that cannot save ends at once and says what to change.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "game/game_state.h"

namespace ct {

// The record files, made in the data directory under these names.
inline constexpr std::string_view kPlayersFileName = "PLAYERS.DAT";
inline constexpr std::string_view kHighRollFileName = "HIGHROLL.DAT";
inline constexpr std::string_view kJackpotFileName = "JACKPOT.DAT";
inline constexpr std::string_view kBrokeBankFileName = "BROKEBNK.DAT";
inline constexpr std::string_view kRecordFileNames[] = {kPlayersFileName, kJackpotFileName,
                                                        kHighRollFileName, kBrokeBankFileName};

// The directory the record files are made in for SETUP.DAT's data prefix (the prefix is glued
// to the file names as it stands: "data/" is data, "" and "data" the game directory).
std::string DataDirectoryOf(const std::string& dataPrefix);

// Why the effective user cannot keep the records there: a file the visit makes that is not
// there yet in a data directory that user may not write, or a record file or bulletin that is
// there but not writable, named with the user and the command that mends it; nothing when all
// may be written, or when the directory is missing (the visit's own open then says so).
std::optional<std::string> DataDirectoryProblem(const SetupFile& setup);

// Raises fault 70 with that text when there is a problem.
void CheckDataDirectory(const SetupFile& setup);

}  // namespace ct
