// SPDX-License-Identifier: MIT
// The top-15 bulletins HIGH15.ANS and HIGH15.ASC, written at every orderly quit.
#pragma once

#include <string>
#include <string_view>

namespace ct {

// The bulletins' names in the data directory (and in a copy-to directory).
inline constexpr std::string_view kAnsiBulletinName = "HIGH15.ANS";
inline constexpr std::string_view kAsciiBulletinName = "HIGH15.ASC";

// Where the bulletins come from and go: the ledger they list, the data directory they are
// written in, and the BBS's copies (blank for none).
struct BulletinPlaces {
  std::string playersPath;
  std::string dataPath;
  std::string ansiCopyTo;
  std::string asciiCopyTo;
};

void WriteBulletinFiles(const BulletinPlaces& places);

}  // namespace ct
