// SPDX-License-Identifier: MIT
// The drop-file fixtures as lines, and lines back into a file, for the readers' tests.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bbs/drop_lines.h"

namespace ct {

inline const std::string kDrop = std::string(CHERRY_FIXTURES) + "/drop/";

// The first count lines of a fixture, as the readers split them (missing lines empty).
inline std::vector<std::string> FixtureLines(const std::string& relative, int count) {
  std::ifstream in(kDrop + relative, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  int present = 0;
  return SplitDropLines(bytes.str(), count, false, present);
}

inline std::string Join(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

}  // namespace ct
