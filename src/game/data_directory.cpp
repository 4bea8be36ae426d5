// Whether the user the door runs as may keep the game's records in the data directory.
#include "game/data_directory.h"

#include <filesystem>
#include <string_view>

#include "base/fault.h"
#include "platform/user_access.h"

namespace ct {

namespace {

// The files a visit writes in the data directory in place (the bulletins are replaced by a
// rename, which the directory's own permission allows).
constexpr std::string_view kRecordFiles[] = {"PLAYERS.DAT", "JACKPOT.DAT", "HIGHROLL.DAT",
                                             "BROKEBNK.DAT"};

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
  if (!access.writable) {
    return "the data directory " + AbsolutePathText(dir) + " is not writable by user " + user +
           ", whom the door runs as; make it that user's: " + OwnCommand(dir);
  }
  for (std::string_view name : kRecordFiles) {
    const std::string path = setup.dataPath + std::string(name);
    const PathAccess file = AccessOf(path);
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
