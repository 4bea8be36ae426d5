// SPDX-License-Identifier: MIT
// The painter, by its property: a terminal showing one screen, sent the bytes between it and
// another, shows the other, whatever the two screens and their colours.
#include "platform/paint.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "platform/cp437.h"
#include "platform/screen_model.h"

namespace ct {
namespace {

constexpr int kRows = ScreenModel::kRows;
constexpr int kCols = ScreenModel::kCols;

// A terminal: ANSI through the PC console model, the cursor's private mode, and in UTF-8 every
// character put where the cursor is as the CP437 glyph it stands for.
class Terminal {
 public:
  explicit Terminal(bool utf8) : utf8_(utf8) {}

  void Feed(std::string_view bytes) {
    for (std::size_t at = bytes.find("\x1b[?25"); at != std::string_view::npos;
         at = bytes.find("\x1b[?25")) {
      Show(bytes.substr(0, at));
      screen.ShowCursor(bytes.substr(at + 5, 1) == "h");
      bytes.remove_prefix(std::min(at + 6, bytes.size()));
    }
    Show(bytes);
  }

  ScreenModel screen;

 private:
  void Show(std::string_view bytes) {
    for (const char c : bytes) {
      const auto b = static_cast<std::uint8_t>(c);
      if (!utf8_) {
        ASSERT_FALSE(b >= 0x80 && b <= 0x9F) << "a C1 control went out: " << int{b};
        screen.Feed(std::string(1, c));
        continue;
      }
      utf8_decoder_.Take(b, [this](char32_t cp) {
        ASSERT_NE(cp, Utf8Decoder::kBad);
        if (cp < 0x80) {
          screen.Feed(std::string(1, static_cast<char>(cp)));
          return;
        }
        const int ch = UnicodeToCp437(cp);
        ASSERT_GE(ch, 0);
        if (ch >= 0x20 && ch != 0x7F) {
          screen.Feed(std::string(1, static_cast<char>(ch)));
          return;
        }
        // The glyph of a control code: the cell, and the cursor one on.
        screen.PutCell(screen.CursorRow(), screen.CursorCol(), static_cast<std::uint8_t>(ch),
                       screen.Attr());
        screen.SetCursor(screen.CursorRow(), screen.CursorCol() + 1);
      });
    }
  }

  bool utf8_;
  Utf8Decoder utf8_decoder_;
};

// What a terminal of this kind shows for a glyph: itself, or on a raw terminal its look-alike.
std::uint8_t Shown(std::uint8_t ch, bool utf8) {
  std::string out;
  AppendGlyph(out, ch, utf8);
  return utf8 ? ch : static_cast<std::uint8_t>(out[0]);
}

// Screens whose cells come in runs, with a few attributes and every kind of glyph, so that
// both the jumps and the resent gaps of the painter are taken.
class Screens {
 public:
  explicit Screens(std::uint32_t seed) : rng_(seed) {}

  TerminalView Random() {
    TerminalView v;
    v.cellsKnown = true;
    for (auto& row : v.cells) {
      for (Cell& cell : row) cell = Some();
    }
    Cursor(v);
    return v;
  }

  // A few runs of cells changed, sometimes none.
  TerminalView Changed(TerminalView v) {
    const int runs = Upto(12);
    for (int i = 0; i < runs; ++i) {
      const int r = 1 + Upto(kRows - 1), c = 1 + Upto(kCols - 1);
      const int len = 1 + Upto(kCols);
      for (int k = 0; k < len && c + k <= kCols; ++k) {
        if (Upto(3) != 0) v.cells[r - 1][c - 1 + k] = Some();
      }
    }
    Cursor(v);
    return v;
  }

 private:
  int Upto(int n) { return std::uniform_int_distribution<int>(0, n)(rng_); }

  Cell Some() {
    constexpr std::uint8_t kAttrs[] = {0x07, 0x1F, 0x8E, 0x70, 0x4C, 0xF0};
    Cell cell;
    const int kind = Upto(9);
    cell.ch = kind < 5 ? static_cast<std::uint8_t>(' ' + Upto(94))
                       : static_cast<std::uint8_t>(Upto(255));  // controls and C1 too
    cell.attr = kind == 9 ? static_cast<std::uint8_t>(Upto(255)) : kAttrs[Upto(5)];
    return cell;
  }

  void Cursor(TerminalView& v) {
    v.row = 1 + Upto(kRows - 1);
    v.col = 1 + Upto(kCols - 1);
    v.visible = Upto(1);
  }

  std::mt19937 rng_;
};

void ExpectShows(const ScreenModel& screen, const TerminalView& want, bool utf8, int round) {
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kCols; ++c) {
      const Cell& cell = want.cells[r - 1][c - 1];
      // What a person sees: CP437 0 and the space are both a blank.
      ASSERT_EQ(Cp437ToUnicode(screen.At(r, c).ch), Cp437ToUnicode(Shown(cell.ch, utf8)))
          << "round " << round << " row " << r << " col " << c;
      ASSERT_EQ(screen.At(r, c).attr, cell.attr)
          << "round " << round << " row " << r << " col " << c;
    }
  }
  ASSERT_EQ(screen.CursorRow(), want.row) << "round " << round;
  ASSERT_EQ(screen.CursorCol(), want.col) << "round " << round;
  ASSERT_EQ(screen.CursorVisible(), want.visible == 1) << "round " << round;
}

TEST(Paint, ATerminalShowingOneScreenIsPaintedToAnother) {
  for (const bool utf8 : {true, false}) {
    SCOPED_TRACE(utf8 ? "UTF-8" : "raw");
    Screens screens(utf8 ? 20270101 : 437);
    for (int round = 0; round < 300; ++round) {
      const TerminalView a = screens.Random();
      const TerminalView b = round % 5 == 0 ? screens.Random() : screens.Changed(a);
      Terminal term(utf8);
      const Painted first = Paint(TerminalView{}, a, utf8);
      term.Feed(first.bytes);
      ExpectShows(term.screen, a, utf8, round);
      const Painted second = Paint(first.shown, b, utf8);
      term.Feed(second.bytes);
      ExpectShows(term.screen, b, utf8, round);
      if (HasFatalFailure()) return;
    }
  }
}

TEST(Paint, NothingChangedSendsNothingAndOneCellSendsLittle) {
  Screens screens(7);
  const TerminalView a = screens.Random();
  const Painted first = Paint(TerminalView{}, a, true);
  EXPECT_EQ(Paint(first.shown, a, true).bytes, "");
  TerminalView b = a;
  b.cells[9][9].ch = b.cells[9][9].ch == 'x' ? 'y' : 'x';
  EXPECT_LT(Paint(first.shown, b, true).bytes.size(), 64U);
}

}  // namespace
}  // namespace ct
