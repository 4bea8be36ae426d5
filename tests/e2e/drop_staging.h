// SPDX-License-Identifier: MIT
// A node directory as BBS software leaves it for the door: SETUP.DAT, door.cfg and a drop file,
// and the check of the drop file after the visit.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace ct::test {

namespace fs = std::filesystem;

// ---- the node directory --------------------------------------------------------------

enum class DropKind {
  DoorSys,
  UserInfoDat,
  PcboardSys,
  UsersSys,
  CallInfoBbs,
  DorInfoDef,
  SfDoorsDat,
  GtUserBbs,
  TriBbsSys
};
const char* DropKindName(DropKind kind);

// Who calls: the drop files are written for this caller.
struct Caller {
  std::string first = "John";
  std::string last = "Doe";
  int minutes = 45;
  int port = 1;
  std::string Name() const { return first + " " + last; }
};

// A drop file as the BBS wrote it, and what the door may change in it on the way out.
struct StagedDrop {
  DropKind kind = DropKind::DoorSys;
  fs::path path;            // the file door.cfg names
  std::string original;     // its bytes before the visit
  std::string ledgerName;   // the caller's name as the ledger stores it
  int minutesAtStart = 0;   // what the BBS gave the caller
  bool writtenBack = true;  // GTUSER.BBS is not
  // Text formats: the lines (1-based) the door rewrites from its own figures.
  int minutesLine = 0;
  std::string minutesPrefix;  // DORINFOx.DEF writes the minutes with a sign position
  int minutesUsedLine = 0;    // CALLINFO.BBS line 9, counted from logonMinute
  int logonMinute = 0;
  // Files beside the drop file that a visit must leave as they were, with their bytes.
  std::map<fs::path, std::string> untouched;
};

// A node's working directory: SETUP.DAT naming the data directory (shared by nodes or not),
// the bulletin copy directory, the door configuration file and the drop file.
struct NodeDir {
  fs::path dir;
  fs::path data;
  fs::path bulletins;
  fs::path config;  // door.cfg
  StagedDrop drop;
};

// Creates dir with SETUP.DAT, door.cfg and the drop file of the kind for the caller.
NodeDir MakeNodeDir(const fs::path& dir, const fs::path& data, DropKind kind,
                    const Caller& caller = {});
// A fresh directory under the system's temporary directory.
fs::path FreshTempDir(const std::string& stem);

std::string ReadBytes(const fs::path& path);
void WriteBytes(const fs::path& path, std::string_view bytes);
// The lines of a CR LF text, without their ends; false when a line lacks its CR LF.
bool SplitCrLf(const std::string& text, std::vector<std::string>& lines);

// What is wrong with the drop file and the files beside it after a visit that ran between
// the two minutes of the day: every byte as the BBS wrote it, but for the figures the door
// computes (minutes left and used, the PCBoard call marks). Empty when all is as it must be.
std::string DropFileProblems(const NodeDir& node, int minuteBefore, int minuteAfter);

}  // namespace ct::test
