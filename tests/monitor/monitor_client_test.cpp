// SPDX-License-Identifier: MIT
// What a monitor paints from a node's screen frames: the node's cells and nothing else.
#include "monitor/monitor_client.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/cp437.h"
#include "platform/local_console.h"
#include "platform/screen_model.h"

namespace ct::test {
namespace {

// A terminal that keeps every byte it is sent.
class Capture : public TerminalSink {
 public:
  explicit Capture(bool utf8) : utf8_(utf8) {}
  void Write(std::string_view bytes) override { bytes_.append(bytes); }
  bool Utf8() const override { return utf8_; }
  std::string bytes_;

 private:
  bool utf8_;
};

// Empty when every byte of out is one of the painter's own: glyphs, BEL, and ESC [ with
// digits and ';' ending in H, J or m, or ESC [ ? 25 h / l. Otherwise where it is not.
std::string ForeignBytes(const std::string& out, bool utf8) {
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(out[i]);
    if (b == 0x1B) {
      const std::size_t end = out.find_first_not_of("0123456789;", i + 2);
      if (out.compare(i, 6, "\x1b[?25h") == 0 || out.compare(i, 6, "\x1b[?25l") == 0) {
        i += 5;
        continue;
      }
      if (i + 1 < out.size() && out[i + 1] == '[' && end != std::string::npos &&
          std::string_view("HJm").find(out[end]) != std::string_view::npos) {
        i = end;
        continue;
      }
      return "a sequence of its own at " + std::to_string(i);
    }
    if ((b < 0x20 && b != 0x07) || b == 0x7F) return "control " + std::to_string(b);
    if (!utf8) {
      // The C1 bytes, which an 8-bit terminal takes as controls.
      if (b >= 0x80 && b <= 0x9F) return "C1 byte " + std::to_string(b);
    } else if (b == 0xC2 && i + 1 < out.size() && static_cast<std::uint8_t>(out[i + 1]) < 0xA0) {
      return "C1 character at " + std::to_string(i);
    }
  }
  return "";
}

void ExpectSameCells(const ScreenModel& seen, const ScreenModel& node) {
  for (int row = 1; row <= ScreenModel::kRows; ++row) {
    for (int col = 1; col <= ScreenModel::kCols; ++col) {
      ASSERT_EQ(seen.At(row, col).ch, node.At(row, col).ch) << row << "," << col;
      ASSERT_EQ(seen.At(row, col).attr, node.At(row, col).attr) << row << "," << col;
    }
  }
  EXPECT_EQ(seen.CursorRow(), node.CursorRow());
  EXPECT_EQ(seen.CursorCol(), node.CursorCol());
  EXPECT_EQ(seen.CursorVisible(), node.CursorVisible());
}

TEST(NodeScreen, EveryGlyphAndColourOfTheNodeArrivesWhateverTheSplit) {
  // The node's screen: every character but NUL (a blank), control codes among them, in
  // changing colours; control codes' glyphs in the first and last columns; the cursor
  // hidden somewhere.
  LocalConsole node;
  Capture frames(true);  // what a node sends a monitor: its mirror, glyphs in UTF-8
  node.AddMirror(&frames);
  for (int i = 1; i < 256; ++i) {
    node.PutCell(1 + i / 80, 1 + i % 80, static_cast<std::uint8_t>(i),
                 static_cast<std::uint8_t>((i * 37) & 0xFF));
  }
  for (std::uint8_t ch : std::initializer_list<std::uint8_t>{0x07, 0x08, 0x09, 0x0A, 0x0D, 0x1B}) {
    node.PutCell(10 + ch % 10, 80, ch, 0x1E);
    node.PutCell(10 + ch % 10, 1, ch, 0x4F);
  }
  node.SetCursor(20, 33);
  node.ShowCursor(false);

  for (const std::size_t chunk : {std::size_t{1}, std::size_t{3}, frames.bytes_.size()}) {
    for (const bool utf8 : {true, false}) {
      Capture terminal(utf8);
      NodeScreen screen(terminal);
      for (std::size_t at = 0; at < frames.bytes_.size(); at += chunk) {
        screen.Feed(std::string_view(frames.bytes_).substr(at, chunk));
      }
      ExpectSameCells(screen.model(), node.model());
      EXPECT_EQ(ForeignBytes(terminal.bytes_, utf8), "") << "chunk " << chunk;
    }
  }
}

TEST(NodeScreen, ANodesOwnSequencesOnlyChangeCells) {
  const struct {
    const char* what;
    std::string payload;
  } cases[] = {
      {"title", "\x1b]0;pwned\x07"},
      {"title ended by ST", "\x1b]2;pwned\x1b\\"},
      {"clipboard", "\x1b]52;c;cHduZWQ=\x07"},
      {"device control string", "\x1bP+q544e\x1b\\"},
      {"cursor position report", "\x1b[6n"},
      {"device attributes", "\x1b[c\x1b[>c"},
      {"alternate screen", "\x1b[?1049h"},
      {"mouse reporting", "\x1b[?1000h"},
      {"8-bit CSI",
       "\x9b"
       "6n"},
      {"C1 CSI as UTF-8",
       "\xc2\x9b"
       "6n"},
      {"8-bit OSC",
       "\x9d"
       "0;pwned\x9c"},
      {"character set", "\x1b(0\x1b)0\x0e"},
      {"keypad mode", "\x1b="},
      {"reset",
       "\x1b"
       "c"},
      {"control codes", std::string("\x00\x01\x05\x0b\x0c\x0e\x1a\x7f", 8)},
  };
  for (const auto& c : cases) {
    for (const bool utf8 : {true, false}) {
      Capture terminal(utf8);
      NodeScreen screen(terminal);
      screen.Feed("\x1b[3;5HHello" + c.payload + "World");
      EXPECT_EQ(ForeignBytes(terminal.bytes_, utf8), "") << c.what;
      EXPECT_EQ(screen.model().Text(3, 5, 5), "Hello") << c.what;
      EXPECT_NE(screen.model().RowText(3).find("World"), std::string::npos) << c.what;
    }
  }
}

TEST(NodeScreen, AControlCodesGlyphTakesItsCellAndWrapsAsAnyGlyph) {
  const std::string note = Cp437ToUtf8("\x0d");  // the glyph of CR
  const struct {
    std::string payload;
    int row, col;  // where the glyph of CR lands
    int cursorRow, cursorCol;
  } cases[] = {
      {"\x1b[2;10H" + note, 2, 10, 2, 11},
      {"\x1b[2;80H" + note, 2, 80, 2, 80},
      {"\x1b[2;80HA" + note, 3, 1, 3, 2},
      {"\x1b[25;80HA" + note, 25, 1, 25, 2},  // scrolled up a line
  };
  for (const auto& c : cases) {
    Capture terminal(true);
    NodeScreen screen(terminal);
    screen.Feed("\x1b[1;33m" + c.payload);
    EXPECT_EQ(screen.model().At(c.row, c.col).ch, 0x0D) << c.payload;
    EXPECT_EQ(screen.model().At(c.row, c.col).attr, 0x0E) << c.payload;
    EXPECT_EQ(screen.model().CursorRow(), c.cursorRow) << c.payload;
    EXPECT_EQ(screen.model().CursorCol(), c.cursorCol) << c.payload;
  }
}

// The monitor reads a frame with the door's own UTF-8 decoder: what the door would drop as
// malformed shows as one stand-in for each malformed piece, and what follows it is intact.
TEST(NodeScreen, MalformedUtf8IsReadAsTheDoorReadsIt) {
  const struct {
    std::string payload;
    std::string door;     // what a UTF-8 caller's typing of it gives the door
    std::string monitor;  // what the monitor's row shows
  } cases[] = {
      {"A\xc3"
       "B",
       "AB", "A?B"},
      {"\xe0\x80"
       "C",
       "C", "??C"},  // overlong: its lead and its tail
      {"\xed\xa0\x80"
       "D",
       "D", "???D"},                     // a surrogate
      {"\xf4\x90\x80\x80", "", "????"},  // past U+10FFFF
      {"\xc0\xaf\xff", "", "???"},       // bytes that start nothing
      {"\xe2\x82\xac"
       "E",
       "E", "?E"},                                       // well formed, but not in CP437
      {"\xc3\xa9\xe2\x96\x91", "\x82\xb0", "\x82\xb0"},  // well formed and in CP437
  };
  for (const auto& c : cases) {
    Utf8ToCp437 door;
    EXPECT_EQ(door.Feed(c.payload), c.door) << c.monitor;
    Capture terminal(true);
    NodeScreen screen(terminal);
    screen.Feed(c.payload);
    EXPECT_EQ(screen.model().RowText(1).substr(0, c.monitor.size()), c.monitor) << c.monitor;
    EXPECT_EQ(screen.model().CursorCol(), static_cast<int>(c.monitor.size()) + 1) << c.monitor;
  }
}

}  // namespace
}  // namespace ct::test
