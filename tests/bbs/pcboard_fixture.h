// SPDX-License-Identifier: MIT
// PCBoard fixture files copied into a visit's directory under the names a BBS gives them.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/visit.h"

namespace ct::test {

inline const std::string kPcboardFixtures = std::string(CHERRY_FIXTURES) + "/pcboard/";
inline const std::string kWriteBackFixtures = std::string(CHERRY_FIXTURES) + "/writeback/";

inline std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The staged files: which fixture goes where, and what PCBOARD.DAT says.
struct PcboardStage {
  std::string pcboardSys = "pcboard-128.sys";  // fixture name; empty: none
  std::string pcboardSysName = "PCBOARD.SYS";
  std::string usersSys;  // fixture name; empty: none
  std::string usersSysName = "USERS.SYS";
  std::string datName = "PCBOARD.DAT";  // empty: no PCBOARD.DAT beside the drop file
  std::string usersName = "USERS";
  std::string line29;  // empty: the absolute path of the staged USERS file
  std::string line78 = "0";
  int datLines = 125;
};

// PCBOARD.DAT of the fixture with lines 29 and 78 replaced, cut or padded to `lines` lines.
inline std::string PcboardDat(const std::string& line29, const std::string& line78, int lines) {
  std::vector<std::string> all;
  std::istringstream in(FileBytes(kPcboardFixtures + "PCBOARD.DAT"));
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    all.push_back(line);
  }
  all.resize(static_cast<std::size_t>(lines), "more");
  if (all.size() >= 29) all[28] = line29;
  if (all.size() >= 78) all[77] = line78;
  std::string out;
  for (const std::string& line : all) out += line + "\r\n";
  return out;
}

inline void Stage(Visit& visit, const PcboardStage& stage) {
  if (!stage.pcboardSys.empty()) {
    visit.WriteFile(stage.pcboardSysName, FileBytes(kPcboardFixtures + stage.pcboardSys));
  }
  if (!stage.usersSys.empty()) {
    visit.WriteFile(stage.usersSysName, FileBytes(kPcboardFixtures + stage.usersSys));
  }
  visit.WriteFile(stage.usersName, FileBytes(kPcboardFixtures + "USERS"));
  if (!stage.datName.empty()) {
    const std::string line29 =
        stage.line29.empty() ? (visit.dir / stage.usersName).string() : stage.line29;
    visit.WriteFile(stage.datName, PcboardDat(line29, stage.line78, stage.datLines));
  }
}

// Overwrites bytes of a staged file at offset.
inline void Patch(Visit& visit, const std::string& relative, std::size_t offset,
                  const std::string& bytes) {
  std::string data = visit.ReadFile(relative);
  data.replace(offset, bytes.size(), bytes);
  visit.WriteFile(relative, data);
}

// True when some row of the local screen shows text.
inline bool LocalScreenShows(const Visit& visit, const std::string& text) {
  for (int row = 1; row <= 25; ++row) {
    if (visit.LocalRow(row).find(text) != std::string::npos) return true;
  }
  return false;
}

}  // namespace ct::test
