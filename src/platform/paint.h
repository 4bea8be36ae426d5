// SPDX-License-Identifier: MIT
// The painter of a terminal that mirrors the screen: a pure function from what the terminal
// shows to the bytes that make it show another screen.
#pragma once

#include <cstdint>
#include <string>

#include "platform/screen_model.h"

namespace ct {

// What a terminal shows of the 80x25 screen, as far as its painter knows.
struct TerminalView {
  Cell cells[ScreenModel::kRows][ScreenModel::kCols];
  bool cellsKnown = false;  // false: the cells may be anything (a terminal just cleared, too)
  int row = 0, col = 0;     // the cursor; row 0 when not known
  int attr = -1;            // the attribute the next glyph is drawn in; -1 when not known
  int visible = -1;         // the cursor's visibility (1/0); -1 when not known
};

// The screen a terminal should show: its cells, cursor and cursor visibility.
TerminalView ViewOf(const ScreenModel& screen);

struct Painted {
  std::string bytes;   // what to send
  TerminalView shown;  // what the terminal shows once it has them
};

// The bytes that take a terminal showing `shown` to showing `want`'s cells, cursor and
// cursor visibility, in a UTF-8 terminal's encoding or in raw bytes (utf8 false). Only
// changed cells are drawn; the cursor is hidden while they are.
Painted Paint(const TerminalView& shown, const TerminalView& want, bool utf8);

// The bytes that draw a CP437 glyph. A UTF-8 terminal gets its Unicode form; any other gets
// the CP437 byte itself unless that byte would act as a control (C0, DEL, and all of C1,
// which a terminal honouring 8-bit controls takes as IND, NEL, CSI, DECID...): those are
// shown as a printable look-alike.
void AppendGlyph(std::string& out, std::uint8_t ch, bool utf8);

}  // namespace ct
