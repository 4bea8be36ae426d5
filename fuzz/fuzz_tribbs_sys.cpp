// Fuzz target: the TRIBBS.SYS parse given any bytes, and the round trip of its write-back.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "support/drop_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ct;
  fuzz::CheckRoundTrip(
      test::TextRoundTrip(test::kTriBbsFormat, fuzz::AsText(data, size), test::RoundTripContext()));
  return 0;
}
