// SPDX-License-Identifier: MIT
// The door's own 8x8 font for the large-letter banner.
#pragma once

#include <array>
#include <cstdint>

namespace ct {

// Eight rows of one glyph, top first; the most significant bit is the leftmost column.
// Characters without a glyph (and everything above 127) are blank; lower-case letters
// share the capitals' glyphs.
using BigGlyph = std::array<std::uint8_t, 8>;
const BigGlyph& BigFontGlyph(unsigned char ch);

// The large "ERROR!" of the local screen's fatal messages, in blinking bright white on red:
// rows 8-15, columns 20-67. The caller clears the screen and rings the bell in its own order.
void ErrorBanner();

}  // namespace ct
