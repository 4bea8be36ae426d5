// SPDX-License-Identifier: MIT
// Fuzz target: PCBOARD.SYS with the PCBOARD.DAT and USERS file it leads to, all from one
// input, parsed from memory, and the round trip of each record the write-back writes.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"

// The pieces of the input, in this order, split at kNextFile: PCBOARD.SYS, PCBOARD.DAT,
// USERS; a missing piece is a missing file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ct::fuzz;
  const auto parts = SplitFiles(AsText(data, size), 3);
  FuzzPcboardFiles(ct::PcboardKind::PcboardSys, parts[0], parts.size() > 1 ? &parts[1] : nullptr,
                   parts.size() > 2 ? &parts[2] : nullptr, nullptr);
  return 0;
}
