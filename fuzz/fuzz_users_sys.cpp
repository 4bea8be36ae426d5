// Fuzz target: USERS.SYS with the PCBOARD.SYS, PCBOARD.DAT and USERS file beside it, from one
// input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "bbs/door_session.h"
#include "bbs/pcboard.h"
#include "fuzz_support.h"

namespace {
// The pieces of the input, in this order, split at kNextFile; a missing piece is no file.
constexpr const char* kFiles[] = {"USERS.SYS", "PCBOARD.SYS", "PCBOARD.DAT", "USERS"};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ct::fuzz;
  const auto parts = SplitFiles(AsText(data, size), std::size(kFiles));
  DoorRun run;
  WriteScratchFiles(parts, {std::begin(kFiles), std::end(kFiles)});
  ct::session.dropFilePath = kFiles[0];
  run.Guarded(ct::ReadUsersSys);
  return 0;
}
