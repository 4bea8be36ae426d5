// SPDX-License-Identifier: MIT
// The local console's mirror: a terminal fed its output shows exactly the screen model.
#include "platform/local_console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/cp437.h"

namespace ct {
namespace {

// A terminal that keeps what it was sent and shows it on a screen of its own.
class FakeTerminal : public TerminalSink {
 public:
  explicit FakeTerminal(bool utf8) : utf8_(utf8) {}
  void Write(std::string_view bytes) override {
    sent += bytes;
    // The cursor's visibility is a private mode the PC driver does not know: a terminal's own.
    for (std::size_t at = bytes.find("\x1b[?25"); at != std::string_view::npos;
         at = bytes.find("\x1b[?25")) {
      Show(bytes.substr(0, at));
      screen.ShowCursor(bytes.substr(at + 5, 1) == "h");
      bytes.remove_prefix(std::min(at + 6, bytes.size()));
    }
    Show(bytes);
  }
  bool Utf8() const override { return utf8_; }

  std::string sent;
  ScreenModel screen;

 private:
  void Show(std::string_view bytes) {
    if (!utf8_) {
      screen.Feed(bytes);
      return;
    }
    // A UTF-8 terminal: ASCII goes through the ANSI interpreter, every other character is a
    // glyph put where the cursor is.
    for (std::size_t i = 0; i < bytes.size();) {
      const auto b = static_cast<std::uint8_t>(bytes[i]);
      const std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      char32_t cp = b < 0x80 ? b : b < 0xE0 ? (b & 0x1F) : b < 0xF0 ? (b & 0x0F) : (b & 0x07);
      for (std::size_t k = 1; k < len && i + k < bytes.size(); ++k) {
        cp = (cp << 6) | (bytes[i + k] & 0x3F);
      }
      i += len;
      if (cp < 0x80) {
        screen.Feed(std::string(1, static_cast<char>(cp)));
        continue;
      }
      const int ch = UnicodeToCp437(cp);
      ASSERT_GE(ch, 0) << "not a CP437 glyph: " << static_cast<unsigned>(cp);
      if (ch >= 0x20 && ch != 0x7F) {
        screen.Feed(std::string(1, static_cast<char>(ch)));
      } else {
        screen.PutCell(screen.CursorRow(), screen.CursorCol(), static_cast<std::uint8_t>(ch),
                       screen.Attr());
        screen.SetCursor(screen.CursorRow(), screen.CursorCol() + 1);
      }
    }
  }

  bool utf8_;
};

// Cell by cell, what a person sees on the two screens: the glyph and its colours.
void ExpectSameScreen(const ScreenModel& model, const ScreenModel& mirror) {
  for (int r = 1; r <= ScreenModel::kRows; ++r) {
    for (int c = 1; c <= ScreenModel::kCols; ++c) {
      const Cell a = model.At(r, c);
      const Cell b = mirror.At(r, c);
      ASSERT_EQ(Cp437ToUnicode(a.ch), Cp437ToUnicode(b.ch)) << "row " << r << " col " << c;
      ASSERT_EQ(a.attr, b.attr) << "row " << r << " col " << c;
    }
  }
  EXPECT_EQ(model.CursorRow(), mirror.CursorRow());
  EXPECT_EQ(model.CursorCol(), mirror.CursorCol());
  EXPECT_EQ(model.CursorVisible(), mirror.CursorVisible());
}

// A door screen: colours of every kind, box characters, a scroll, a full bottom row.
void PaintSomeScreens(LocalConsole& con, bool controlGlyphs) {
  con.SetScrollRegion(1, 23);
  con.Write("\x1b[0;37;44m\x1b[2J");
  for (int i = 0; i < 30; ++i) con.Write("\x1b[23;1H\r\nline " + std::to_string(i));
  con.Write("\x1b[2;10H\x1b[1;33;44m\xC9\xCD\xCD\xCD\xBB\x1b[5;1;31m Jackpot! \x1b[0m");
  con.Write("\x1b[3;10H\x1b[0;36;41m\xBA\xB0\xB1\xB2\xBA \x82\x9B\xE1\x90\xFE");
  con.PutCell(24, 1, 0xDB, 0x1F);
  for (int c = 1; c <= 80; ++c) con.PutCell(25, c, static_cast<std::uint8_t>('0' + c % 10), 0x70);
  if (controlGlyphs) con.Write("\x1b[10;5H\x01\x02\x03\x0e\x0f\x10\x1b[A\x1f\x7f");
  con.Write("\x1b[12;70H");
  con.Write(std::string(15, '#'));  // wraps to row 13
  con.ShowCursor(false);
  con.SetCursor(20, 40);
  con.ShowCursor(true);
}

TEST(LocalConsole, Utf8MirrorShowsTheModel) {
  LocalConsole con;
  FakeTerminal term(true);
  con.AttachMirror(&term);
  ExpectSameScreen(con.model(), term.screen);
  PaintSomeScreens(con, true);
  ExpectSameScreen(con.model(), term.screen);
  EXPECT_NE(term.sent.find("\xE2\x95\x94"), std::string::npos);  // the double corner as UTF-8
  EXPECT_NE(term.sent.find("\xE2\x98\xBA"), std::string::npos);  // the smiley as UTF-8
}

TEST(LocalConsole, RawMirrorShowsTheModelAndSendsNoControlBytes) {
  LocalConsole con;
  FakeTerminal term(false);
  con.AttachMirror(&term);
  PaintSomeScreens(con, false);
  // The CP437 bytes in the C1 range, which an 8-bit terminal would take as controls, are
  // shown as look-alikes.
  EXPECT_EQ(term.screen.At(3, 16).ch, 'e');
  EXPECT_EQ(term.screen.At(3, 17).ch, 'c');
  EXPECT_EQ(term.screen.At(3, 19).ch, 'E');
  con.Write("\x1b[3;16Hw\x1b[3;17Hx\x1b[3;19Hy");
  ExpectSameScreen(con.model(), term.screen);
  EXPECT_NE(term.sent.find("\xC9\xCD\xCD\xCD\xBB"), std::string::npos);

  // Control-code glyphs never reach the terminal as controls.
  term.sent.clear();
  const std::uint8_t glyphs[] = {0x01, 0x07, 0x08, 0x0A, 0x0D, 0x1B, 0x0E, 0x7F, 0x9B, 0x90};
  for (int i = 0; i < 10; ++i) con.PutCell(10, 5 + i, glyphs[i], 0x07);
  con.Bell();
  std::string controls;
  bool inSequence = false;
  for (const char ch : term.sent) {
    const auto b = static_cast<std::uint8_t>(ch);
    if (inSequence) {
      inSequence = !(b >= 0x40 && b <= 0x7E && b != '[');
      continue;
    }
    if (b == 0x1B) {
      inSequence = true;
    } else if (b < 0x20 || b == 0x7F || b == 0x9B || b == 0x90) {
      controls += ch;
    }
  }
  EXPECT_EQ(controls, "\a");  // only the bell
  EXPECT_EQ(term.screen.Text(10, 5, 10),
            "o\xF9\xDB\xDB"
            "d<d^cE");
  EXPECT_EQ(term.screen.BellCount(), 1);
}

TEST(LocalConsole, SendsOnlyWhatChanged) {
  LocalConsole con;
  FakeTerminal term(true);
  con.AttachMirror(&term);
  PaintSomeScreens(con, true);
  term.sent.clear();
  con.Write("\x1b[5;20H\x1b[0;1;32mX");
  // One cell: hide the cursor, go there, colour, glyph, cursor back, show it.
  EXPECT_EQ(term.sent, "\x1b[?25l\x1b[5;20H\x1b[0;1;32;40mX\x1b[?25h");
  term.sent.clear();
  con.SetCursor(7, 7);
  EXPECT_EQ(term.sent, "\x1b[7;7H");
  term.sent.clear();
  con.Write("\x1b[7;7H");  // nothing changed: nothing sent
  EXPECT_EQ(term.sent, "");
  con.Bell();
  EXPECT_EQ(term.sent, "\a");
  ExpectSameScreen(con.model(), term.screen);
}

TEST(LocalConsole, RepaintSendsEverythingAgain) {
  LocalConsole con;
  PaintSomeScreens(con, true);  // painted before any mirror was there
  FakeTerminal term(true);
  con.AttachMirror(&term);
  ExpectSameScreen(con.model(), term.screen);

  // Someone else wrote over the terminal (a shell); a repaint restores it.
  term.screen.Feed("\x1b[0m\x1b[2Jshell output\x1b[?25l");
  term.screen.ShowCursor(false);
  term.sent.clear();
  con.Repaint();
  EXPECT_EQ(term.sent.substr(0, 8), "\x1b[0m\x1b[2J");
  ExpectSameScreen(con.model(), term.screen);

  // Detached: the model goes on alone.
  con.AttachMirror(nullptr);
  con.Write("more");
  con.Repaint();
  EXPECT_EQ(con.model().Text(20, 40, 4), "more");
}

}  // namespace
}  // namespace ct
