// Fuzz target: the TRIBBS.SYS reader given any bytes as its drop file.
#include <cstddef>
#include <cstdint>

#include "bbs/sfdoors_gtuser_tribbs.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ct::fuzz::FuzzDropFile("TRIBBS.SYS", ct::fuzz::AsText(data, size), ct::ReadTriBbsSys);
  return 0;
}
