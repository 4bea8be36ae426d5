// SPDX-License-Identifier: MIT
// `cherrytumbler --monitor`: the running nodes listed, or one of them watched from this terminal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/parts.h"

namespace ct {

// The key that detaches a monitor from its node (Ctrl-]).
inline constexpr char kMonitorDetachKey = 0x1D;

// args are the words after --monitor: none lists the running nodes; N attaches to node N;
// N PID picks one of several nodes that share the number N. Returns the exit status.
int RunMonitorCommand(const std::vector<std::string>& args);

// The node's screen as a monitor shows it. The node's screen frames (its mirror of the
// local screen, glyphs in UTF-8) only rebuild the cells of an 80x25 screen here; the
// terminal is painted from those cells, so nothing the node sends reaches it as bytes. A
// sequence the PC's console driver does not know changes cells at most, and a control code
// in a cell shows as its glyph.
class NodeScreen {
 public:
  // Paints the (blank) screen on terminal at once.
  explicit NodeScreen(TerminalSink& terminal);
  // A screen frame's payload.
  void Feed(std::string_view payload);
  // Paints the whole screen again (after a shell, or when the terminal was resized).
  void Repaint() { console_.Repaint(); }
  const ScreenModel& model() const { return console_.model(); }

 private:
  void Glyph(std::uint8_t ch);
  void FlushText();
  LocalConsole console_;
  AnsiParser modes_;  // follows the node's sequences for the cursor's visibility
  std::string text_;  // ASCII not yet given to the screen
  Utf8Decoder utf8_;
};

}  // namespace ct
