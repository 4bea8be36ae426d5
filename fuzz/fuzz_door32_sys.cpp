// Fuzz target: the DOOR32.SYS parse given any bytes (DOOR32.SYS is never written back: the same
// bytes must give the same fields).
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "support/drop_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ct;
  fuzz::CheckRoundTrip(test::ReadOnlyRoundTrip("DOOR32.SYS", ParseDoor32Sys,
                                               fuzz::AsText(data, size), test::RoundTripContext()));
  return 0;
}
