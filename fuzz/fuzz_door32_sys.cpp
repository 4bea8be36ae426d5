// Fuzz target: the DOOR32.SYS reader given any bytes as its drop file.
#include <cstddef>
#include <cstdint>

#include "bbs/door32.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ct::fuzz::FuzzDropFile("DOOR32.SYS", ct::fuzz::AsText(data, size), ct::ReadDoor32Sys);
  return 0;
}
