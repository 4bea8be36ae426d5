// Fuzz target: the GTUSER.BBS reader given any bytes as its drop file.
#include <cstddef>
#include <cstdint>

#include "bbs/sfdoors_gtuser_tribbs.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ct::fuzz::FuzzDropFile("GTUSER.BBS", ct::fuzz::AsText(data, size), ct::ReadGtUserBbs);
  return 0;
}
