// SPDX-License-Identifier: MIT
// Fuzz target: USERS.SYS with the PCBOARD.SYS, PCBOARD.DAT and USERS file beside it, from one
// input, parsed from memory, and the round trip of each record the write-back writes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"

// The pieces of the input, in this order, split at kNextFile: USERS.SYS, PCBOARD.SYS,
// PCBOARD.DAT, USERS; a missing piece is a missing file. Without a whole PCBOARD.SYS
// start-up ends the run before it reads anything else.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ct::fuzz;
  const auto parts = SplitFiles(AsText(data, size), 4);
  if (parts.size() < 2 || parts[1].size() < ct::kPcboardSysSize) return 0;
  FuzzPcboardFiles(ct::PcboardKind::UsersSys, parts[1], parts.size() > 2 ? &parts[2] : nullptr,
                   parts.size() > 3 ? &parts[3] : nullptr, &parts[0]);
  return 0;
}
