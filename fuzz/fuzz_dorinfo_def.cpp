// Fuzz target: the DORINFOx.DEF parse given any bytes, under node names 1-9, A-Z and others,
// and the round trip of its write-back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "support/drop_round_trip.h"

namespace {
// The x of the name is the node; the parse must take every character a BBS might put there.
constexpr std::string_view kNodeChars = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ0abz_";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ct;
  // The node character follows from the input alone, so that every finding reproduces.
  const std::string name = std::string("DORINFO") + kNodeChars[size % kNodeChars.size()] + ".DEF";
  fuzz::CheckRoundTrip(test::TextRoundTrip(test::kDorInfoFormat, fuzz::AsText(data, size),
                                           test::RoundTripContext(name)));
  return 0;
}
