// SPDX-License-Identifier: MIT
// Fuzz target: one text drop-file format of the table (CHERRY_DROP_KIND names it) given any
// bytes: the round trip of its write-back, or for a format never written back the same fields
// from a second parse. A name with an x in it (DORINFOx.DEF) takes its node character from
// the input's length, so that every finding reproduces.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bbs/drop_formats.h"
#include "fuzz_support.h"
#include "support/drop_round_trip.h"

namespace {

// Every character a BBS might put in the place of the x.
constexpr std::string_view kNodeChars = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ0abz_";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ct;
  static const DropFormat& format = *DropFormatOfKind(DropFileKind::CHERRY_DROP_KIND);
  std::string name(format.name);
  if (const std::size_t x = name.find('x'); x != std::string::npos) {
    name[x] = kNodeChars[size % kNodeChars.size()];
  }
  fuzz::CheckRoundTrip(
      test::DropRoundTrip(format, fuzz::AsText(data, size), test::RoundTripContext(name)));
  return 0;
}
