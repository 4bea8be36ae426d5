// SPDX-License-Identifier: MIT
// Whether the user the door runs as may keep the game's records in the data directory.
#include "game/data_directory.h"

#include <filesystem>
#include <string_view>
#include <vector>

#include "base/base.h"
#include "platform/parts.h"
#include "records/records.h"

namespace ct {

namespace {

// The files a visit makes or rewrites in the data directory: the record files (opened for
// writing by every load), the claim file (opened for writing by the first P) and the bulletins.
std::vector<std::string> MadeFiles(const std::string& dataPrefix) {
  std::vector<std::string> paths;
  for (std::string_view name : kRecordFileNames) paths.push_back(dataPrefix + std::string(name));
  paths.push_back(CallerClaimPath(dataPrefix + std::string(kPlayersFileName)));
  paths.push_back(dataPrefix + std::string(kAnsiBulletinName));
  paths.push_back(dataPrefix + std::string(kAsciiBulletinName));
  return paths;
}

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
  for (const std::string& path : MadeFiles(setup.dataPath)) {
    const std::string_view name = std::string_view(path).substr(setup.dataPath.size());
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
