// Fuzz target: the DORINFOx.DEF reader given any bytes, under node names 1-9, A-Z and others.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bbs/callinfo_dorinfo.h"
#include "fuzz_support.h"

namespace {
// The x of the name is the node; the reader must take every character a BBS might put there.
constexpr std::string_view kNodeChars = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ0abz_";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The node character follows from the input alone, so that every finding reproduces.
  const std::string name = std::string("DORINFO") + kNodeChars[size % kNodeChars.size()] + ".DEF";
  ct::fuzz::FuzzDropFile(name, ct::fuzz::AsText(data, size), ct::ReadDorInfoDef);
  ct::fuzz::RemoveScratchFile(name);
  return 0;
}
