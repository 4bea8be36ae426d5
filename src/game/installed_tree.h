// SPDX-License-Identifier: MIT
// The read-only tree the package installs (PREFIX/share/cherrytumbler, with the demo): a game
// directory inside it would write the records into files the package owns and its removal
// leaves behind, so the door refuses to play there.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ct {

// The installed trees this program knows: PROGRAM_DIR/../share/cherrytumbler beside the
// running program, and the tree of the prefix it was configured for; each only when there.
std::vector<std::string> InstalledTrees();

// The tree of trees that holds dir (or is dir), both taken with their links resolved; nothing
// when none does or dir cannot be resolved.
std::optional<std::string> TreeHolding(const std::string& dir,
                                       const std::vector<std::string>& trees);

// The sysop's message for a game directory inside tree.
std::string InstalledTreeText(const std::string& dir, const std::string& tree);

// Ends the run with status 1 and the message, before anything is read or written, when the
// working directory lies inside an installed tree.
void RefuseInstalledTree();

}  // namespace ct
