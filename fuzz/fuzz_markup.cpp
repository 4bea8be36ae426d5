// SPDX-License-Identifier: MIT
// Fuzz target: DoorWrite with the colour markup on, and DoorStripMarkup, given any text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "bbs/door_session.h"
#include "door/output.h"
#include "fuzz_support.h"

// The input: six bytes of settings (colours, position, centring, case, graphics, strip start),
// then the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ct::fuzz;
  // Bytes 0 to 5 are read by index below; an input of exactly six bytes leaves an empty text.
  if (size < 6) return 0;
  const std::string text(AsText(data + 6, size - 6));
  DoorRun run;
  run.StartCaller();
  // One byte holds both colours: 0xE9 gives foreground 9 from the low five bits and background 7
  // from the top three.
  const int fg = data[0] & 0x1F;
  const int bg = (data[0] >> 5) & 0x07;
  const int row = data[1] % 26;
  const int col = data[2] % 82;
  const ct::Centring centre = (data[3] & 1) != 0 ? ct::Centring::Centred : ct::Centring::AtColumn;
  constexpr ct::TextCase kCases[] = {ct::TextCase::Lower, ct::TextCase::AsGiven,
                                     ct::TextCase::Upper};
  // The case comes from all seven upper bits, so it shares bits with blink and newLine: 0x0A gives
  // 5 % 3 = 2, Upper, and also sets blink.
  const ct::TextCase caseMode = kCases[(data[3] >> 1) % 3];
  const bool blink = ((data[3] >> 3) & 1) != 0;
  const bool newLine = ((data[3] >> 4) & 1) != 0;
  ct::session.bbs.graphicsOn = (data[4] & 1) != 0 ? -1 : 0;
  ct::session.bbs.ansiDetected = (data[4] & 2) != 0 ? -1 : 0;
  // Reversed from the two above: a set bit turns the display off, so a zero byte leaves it on.
  ct::session.bbs.displayOn = (data[4] & 4) != 0 ? 0 : -1;
  run.Guarded([&] {
    ct::DoorWrite(text, {.fg = fg,
                         .bg = bg,
                         .blink = blink,
                         .row = row,
                         .col = col,
                         .newLine = newLine,
                         .centre = centre,
                         .caseMode = caseMode,
                         .markup = true});
  });

  std::string stripped = text;
  // The start runs from -8 to 247, so positions before the text and past the end of a short one
  // are tried too.
  ct::DoorStripMarkup(stripped, static_cast<int>(data[5]) - 8);
  if (stripped.size() > text.size()) Finding("stripping the markup made the text longer");
  return 0;
}
