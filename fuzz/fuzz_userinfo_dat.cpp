// Fuzz target: the USERINFO.DAT reader given any bytes as its drop file.
#include <cstddef>
#include <cstdint>

#include "bbs/door_sys.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ct::fuzz::FuzzDropFile("USERINFO.DAT", ct::fuzz::AsText(data, size), ct::ReadUserInfoDat);
  return 0;
}
