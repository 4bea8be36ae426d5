// Fuzz target: the CALLINFO.BBS reader given any bytes as its drop file.
#include <cstddef>
#include <cstdint>

#include "bbs/callinfo_dorinfo.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ct::fuzz::FuzzDropFile("CALLINFO.BBS", ct::fuzz::AsText(data, size), ct::ReadCallInfoBbs);
  return 0;
}
