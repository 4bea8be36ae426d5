// Fuzz target: the SFDOORS.DAT reader given any bytes as its drop file.
#include <cstddef>
#include <cstdint>

#include "bbs/sfdoors_gtuser_tribbs.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ct::fuzz::FuzzDropFile("SFDOORS.DAT", ct::fuzz::AsText(data, size), ct::ReadSfDoorsDat);
  return 0;
}
