// SPDX-License-Identifier: MIT
// Whether the user the door runs as may keep the game's records in the data directory.
#include "game/data_directory.h"

#include <filesystem>
#include <string_view>

#include "base/base.h"
#include "platform/parts.h"

namespace ct {

namespace {

// The files a visit makes or rewrites in the data directory: the record files (opened for
// writing by every load), the claim file (opened for writing by the first P) and the bulletins.
constexpr std::string_view kMadeFiles[] = {"PLAYERS.DAT",  "JACKPOT.DAT", "HIGHROLL.DAT",
                                           "BROKEBNK.DAT", "PLAYERS.LCK", "HIGH15.ANS",
                                           "HIGH15.ASC"};

std::string OwnCommand(const std::string& path) {
  return "chown -R " + EffectiveUserName() + " " + AbsolutePathText(path);
}

}  // namespace

std::string DataDirectoryOf(const std::string& dataPrefix) {
  const std::filesystem::path parent = std::filesystem::path(dataPrefix + "X").parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

std::optional<std::string> DataDirectoryProblem(const SetupFile& setup) {
  const std::string dir = DataDirectoryOf(setup.dataPath);
  const PathAccess access = AccessOf(dir);
  if (!access.exists || !access.isDirectory) return std::nullopt;
  const std::string user = EffectiveUserText();
  for (std::string_view name : kMadeFiles) {
    const std::string path = setup.dataPath + std::string(name);
    const PathAccess file = AccessOf(path);
    // A directory that takes no new file serves only while every file is there to rewrite.
    if (!file.exists && !access.writable) {
      return "the data directory " + AbsolutePathText(dir) + " is not writable by user " + user +
             ", whom the door runs as, and " + std::string(name) +
             " is not there yet; make it that user's: " + OwnCommand(dir);
    }
    if (file.exists && !file.isDirectory && !file.writable) {
      return std::string(name) + " in the data directory " + AbsolutePathText(dir) +
             " is not writable by user " + user +
             ", whom the door runs as; make it that user's: " + OwnCommand(dir);
    }
  }
  return std::nullopt;
}

void CheckDataDirectory(const SetupFile& setup) {
  if (const std::optional<std::string> problem = DataDirectoryProblem(setup)) {
    RaiseFault(fault::kPermissionDenied, 0, *problem);
  }
}

}  // namespace ct
