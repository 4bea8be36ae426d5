// Fuzz target: PCBOARD.SYS with the PCBOARD.DAT and USERS file it leads to, all from one input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "bbs/door_session.h"
#include "bbs/pcboard.h"
#include "fuzz_support.h"

namespace {
// The pieces of the input, in this order, split at kNextFile; a missing piece is no file.
// The seeds' PCBOARD.DAT names the USERS file as "USERS", beside the others.
constexpr const char* kFiles[] = {"PCBOARD.SYS", "PCBOARD.DAT", "USERS"};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ct::fuzz;
  const auto parts = SplitFiles(AsText(data, size), std::size(kFiles));
  DoorRun run;
  WriteScratchFiles(parts, {std::begin(kFiles), std::end(kFiles)});
  ct::session.dropFilePath = kFiles[0];
  run.Guarded(ct::ReadPcboardSys);
  return 0;
}
