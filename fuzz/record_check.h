// SPDX-License-Identifier: MIT
// Checks the record-file targets make after a save: what must not change, and what must read back.
#pragma once

#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>

#include "fuzz_support.h"

namespace ct::fuzz {

[[noreturn]] inline void Broken(const char* what) {
  Finding(what);
}

// An amount a stored field holds exactly through a save: whole dollars inside the game's range.
inline bool KeepsExactly(double value) {
  return std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15;
}

// After record n (1-based) of a file of recordSize records was written, every other byte of
// the old file is where it was: the records before and after it, and a partial record at the
// end unless the write appended over it.
inline void CheckOnlyRecordChanged(std::string_view before, std::string_view after,
                                   std::size_t recordSize, std::size_t n) {
  const std::size_t count = before.size() / recordSize;
  const std::size_t start = (n - 1) * recordSize;
  if (n < 1 || n > count + 1) Broken("record number outside the file");
  if (n <= count) {
    if (after.size() != before.size()) Broken("rewriting a record changed the file's length");
  } else if (after.size() != start + recordSize) {
    Broken("appending a record left the wrong length");
  }
  if (after.substr(0, start) != before.substr(0, start)) Broken("a record before it changed");
  if (n <= count && after.substr(start + recordSize) != before.substr(start + recordSize)) {
    Broken("a record after it changed");
  }
}

}  // namespace ct::fuzz
