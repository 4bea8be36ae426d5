// SPDX-License-Identifier: MIT
// Fuzz target: what a node sends a monitor, through the monitor's frame reader, its screen and
// the painter, to the sysop's terminal.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "monitor/monitor_client.h"
#include "monitor/monitor_link.h"
#include "platform/local_console.h"
#include "platform/screen_model.h"

namespace {

class Terminal : public ct::TerminalSink {
 public:
  explicit Terminal(bool utf8) : utf8_(utf8) {}
  void Write(std::string_view bytes) override { sent.append(bytes); }
  bool Utf8() const override { return utf8_; }
  std::string sent;

 private:
  bool utf8_;
};

// Where the painter sent a byte of its own making: glyphs, BEL, ESC [ digits and ';' ending
// in H, J or m, ESC [ ? 25 h or l. Empty when it sent nothing else.
std::string Foreign(const std::string& out, bool utf8) {
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(out[i]);
    if (b == 0x1B) {
      if (out.compare(i, 6, "\x1b[?25h") == 0 || out.compare(i, 6, "\x1b[?25l") == 0) {
        i += 5;
        continue;
      }
      const std::size_t end = out.find_first_not_of("0123456789;", i + 2);
      if (i + 1 < out.size() && out[i + 1] == '[' && end != std::string::npos &&
          std::string_view("HJm").find(out[end]) != std::string_view::npos) {
        i = end;
        continue;
      }
      return "a sequence of its own at " + std::to_string(i);
    }
    if ((b < 0x20 && b != 0x07) || b == 0x7F) return "the control " + std::to_string(b);
    if (!utf8 && b >= 0x80 && b <= 0x9F) return "the C1 byte " + std::to_string(b);
    if (utf8 && b == 0xC2 && i + 1 < out.size() && static_cast<std::uint8_t>(out[i + 1]) < 0xA0) {
      return "a C1 character at " + std::to_string(i);
    }
  }
  return "";
}

bool SameScreen(const ct::ScreenModel& a, const ct::ScreenModel& b) {
  if (a.CursorRow() != b.CursorRow() || a.CursorCol() != b.CursorCol()) return false;
  if (a.CursorVisible() != b.CursorVisible()) return false;
  for (int row = 1; row <= ct::ScreenModel::kRows; ++row) {
    for (int col = 1; col <= ct::ScreenModel::kCols; ++col) {
      const ct::Cell x = a.At(row, col), y = b.At(row, col);
      if (x.ch != y.ch || x.attr != y.attr) return false;
    }
  }
  return true;
}

}  // namespace

// The input: one byte (bit 0: the terminal is UTF-8; the rest chooses where each screen
// frame's payload is cut in two), then the bytes of the node's stream of frames.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool utf8 = (data[0] & 1) != 0;
  const std::size_t cutSeed = data[0] >> 1;
  std::string stream(ct::fuzz::AsText(data + 1, size - 1));

  Terminal term(utf8), termInPieces(utf8);
  ct::NodeScreen screen(term);
  ct::NodeScreen inPieces(termInPieces);
  ct::MonitorMsg kind{};
  std::string payload;
  for (std::size_t frames = 0;; ++frames) {
    const ct::FrameTake took = ct::TakeMonitorFrame(stream, kind, payload);
    if (took != ct::FrameTake::Frame) break;
    if (frames > size) ct::fuzz::Finding("monitor: frames without end");
    if (kind != ct::MonitorMsg::Screen) continue;
    screen.Feed(payload);
    const std::size_t cut = payload.empty() ? 0 : cutSeed % (payload.size() + 1);
    inPieces.Feed(std::string_view(payload).substr(0, cut));
    inPieces.Feed(std::string_view(payload).substr(cut));
  }
  const std::string foreign = Foreign(term.sent, utf8);
  if (!foreign.empty()) ct::fuzz::Finding("monitor: the terminal was sent " + foreign);
  // A frame's glyph or sequence cut in two (as a node's mirror may cut it) shows the same.
  if (!SameScreen(screen.model(), inPieces.model())) {
    ct::fuzz::Finding("monitor: a payload fed in two pieces shows another screen");
  }
  screen.Repaint();
  const std::string repainted = Foreign(term.sent, utf8);
  if (!repainted.empty()) ct::fuzz::Finding("monitor: a repaint sent " + repainted);
  return 0;
}
