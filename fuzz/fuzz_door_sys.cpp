// Fuzz target: the DOOR.SYS reader given any bytes as its drop file.
#include <cstddef>
#include <cstdint>

#include "bbs/door_sys.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ct::fuzz::FuzzDropFile("DOOR.SYS", ct::fuzz::AsText(data, size), ct::ReadDoorSys);
  return 0;
}
