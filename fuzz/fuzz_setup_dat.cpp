// SPDX-License-Identifier: MIT
// Fuzz target: the SETUP.DAT reader given any bytes.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "game/game_state.h"
#include "game/setup_file.h"

// The input becomes SETUP.DAT in the scratch directory, which DoorRun has already made the working
// directory, so the reader's bare file name finds it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ct::fuzz;
  DoorRun run;
  WriteScratchFile("SETUP.DAT", AsText(data, size));
  ct::SetupFile setup;
  run.Guarded([&setup] { ct::ReadSetupFile("SETUP.DAT", setup); });
  return 0;
}
