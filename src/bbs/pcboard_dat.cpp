// SPDX-License-Identifier: MIT
// PCBOARD.DAT: line 29 names the USERS file, line 78 gives the sysop flag.
#include "bbs/pcboard_dat.h"

namespace ct {

namespace {

constexpr int kUsersPathLine = 29;
constexpr int kSysopFlagLine = 78;

}  // namespace

ParsedDrop ParsePcboardDat(std::string_view bytes, BbsSaid start, PcboardFields own) {
  return drop::Parse(std::move(start), std::move(own), [&](BbsSaid& s, PcboardFields& o) {
    int present = 0;
    const auto lines = SplitDropLines(bytes, kPcboardDatLines, true, present);
    if (present < kPcboardDatLines) {
      RaiseFault(fault::kInputPastEnd, place::kPcboardSys, "PCBOARD.DAT ends before line 119");
    }
    o.usersFilePath = lines[kUsersPathLine - 1];
    if (s.sysopFlagText.empty() && NumericValue(lines[kSysopFlagLine - 1]) == -1) {
      s.sysopFlagText = "X";
    }
  });
}

}  // namespace ct
