// SPDX-License-Identifier: MIT
// The 80x25 PC text screen and the one place where ANSI actions change it.
#include "platform/screen_model.h"

#include <algorithm>

namespace ct {

namespace {

// ANSI colour n (30+n, 40+n) is this PC colour: the two orders differ in red/blue, yellow/cyan.
constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// These five teletype controls are the bytes that Print sends to Apply as controls. LF moves only
// down and CR only to column 1, so a new line takes both.
constexpr std::uint8_t kBel = 7, kBs = 8, kTab = 9, kLf = 10, kCr = 13;

}  // namespace

ScreenModel::ScreenModel() = default;

ScreenModel ScreenModel::WithScrollRegion(int top, int bottom) {
  ScreenModel model;
  model.SetScrollRegion(top, bottom);
  return model;
}

// Bytes go through parser_ one at a time, and nothing here resets it between calls, so an escape
// sequence may arrive split over two calls.
void ScreenModel::Feed(std::string_view bytes) {
  for (const char c : bytes) Apply(parser_.Step(static_cast<std::uint8_t>(c)));
}

// Both Feed and Print end here, so wrapping, scrolling and control bytes behave alike for parsed
// ANSI and for the program's own text. The cursor moves go through Move, which clamps them, so no
// case checks the screen edges itself.
void ScreenModel::Apply(const AnsiAction& a) {
  switch (a.kind) {
    case AnsiActionKind::None:
      return;
    case AnsiActionKind::Print:
      PutGlyph(a.byte);
      return;
    case AnsiActionKind::Control:
      switch (a.byte) {
        case kCr:
          Move(row_, 1);
          break;
        case kLf:
          // The pending wrap is dropped before the line feed: a full 80-column line followed by LF
          // goes down one row, where a wrap left pending would add a second with the next glyph.
          wrapPending_ = false;
          LineFeed();
          break;
        case kBs:
          Move(row_, col_ - 1);
          break;
        case kBel:
          ++bells_;
          break;
        case kTab:
          // Stops are at columns 1, 9, 17 and so on: from column 3, (2 / 8 + 1) * 8 + 1 gives 9,
          // and from 9 it gives 17. From column 73 on the result is 81, which Move clamps to 80.
          Move(row_, ((col_ - 1) / 8 + 1) * 8 + 1);
          break;
        default:
          break;
      }
      return;
    case AnsiActionKind::Esc:
      // ESC 7 and ESC 8 share their one saved position with ESC[s and ESC[u. Only the position is
      // kept, not the colours; a restore with nothing saved goes to 1,1.
      if (a.byte == '7') {
        savedRow_ = row_;
        savedCol_ = col_;
      } else if (a.byte == '8') {
        Move(savedRow_, savedCol_);
      }
      return;
    case AnsiActionKind::Csi:
      break;
  }
  if (a.marker != 0) return;  // private modes are not the driver's
  switch (a.byte) {
    case 'H':
    case 'f':
      Move(a.Param(0, 1, true), a.Param(1, 1, true));
      break;
    case 'A':
      Move(row_ - a.Param(0, 1, true), col_);
      break;
    case 'B':
      Move(row_ + a.Param(0, 1, true), col_);
      break;
    case 'C':
      Move(row_, col_ + a.Param(0, 1, true));
      break;
    case 'D':
      Move(row_, col_ - a.Param(0, 1, true));
      break;
    case 'J':
      switch (a.Param(0, 0)) {
        case 0:
          EraseCells(row_, col_, kCols);
          for (int r = row_ + 1; r <= kRows; ++r) EraseCells(r, 1, kCols);
          break;
        case 1:
          for (int r = 1; r < row_; ++r) EraseCells(r, 1, kCols);
          EraseCells(row_, 1, col_);
          break;
        case 2:
          // ANSI.SYS homes the cursor after clearing.
          Clear();
          break;
        default:
          break;
      }
      break;
    case 'K':
      switch (a.Param(0, 0)) {
        case 0:
          EraseCells(row_, col_, kCols);
          break;
        case 1:
          EraseCells(row_, 1, col_);
          break;
        case 2:
          EraseCells(row_, 1, kCols);
          break;
        default:
          break;
      }
      // After a glyph in column 80 an erase also cancels the wrap, so the next glyph lands in
      // column 80 of this row and not on the next row.
      wrapPending_ = false;
      break;
    case 'm':
      SelectGraphics(a);
      break;
    case 's':
      savedRow_ = row_;
      savedCol_ = col_;
      break;
    case 'u':
      Move(savedRow_, savedCol_);
      break;
    default:
      break;  // ESC[6n and everything unknown: nothing to show
  }
}

// Parameters apply from left to right on the separate colour and flag fields, and the attribute
// byte is built once at the end. ESC[1;33;44m sets bright, foreground kAnsiToPc[3] = 6 and
// background kAnsiToPc[4] = 1, which gives 0x1E. Unknown values are skipped without ending the
// sequence.
void ScreenModel::SelectGraphics(const AnsiAction& a) {
  const int count = std::max(a.count, 1);  // ESC[m is ESC[0m
  for (int i = 0; i < count; ++i) {
    const int v = a.Param(i, 0);
    if (v == 0) {
      fg_ = 7;
      bg_ = 0;
      bright_ = blink_ = reverse_ = false;
    } else if (v == 1) {
      bright_ = true;
    } else if (v == 5) {
      blink_ = true;
    } else if (v == 7) {
      reverse_ = true;
    } else if (v == 22) {
      bright_ = false;
    } else if (v == 25) {
      blink_ = false;
    } else if (v == 27) {
      reverse_ = false;
    } else if (v >= 30 && v <= 37) {
      fg_ = kAnsiToPc[v - 30];
    } else if (v == 39) {
      fg_ = 7;
    } else if (v >= 40 && v <= 47) {
      bg_ = kAnsiToPc[v - 40];
    } else if (v == 49) {
      bg_ = 0;
    } else if (v >= 90 && v <= 97) {
      fg_ = kAnsiToPc[v - 90];
      // Bright is the same flag that parameter 1 sets, so it outlasts a later 30-37 or 39 until 0
      // or 22 clears it.
      bright_ = true;
    }
  }
  UpdateAttr();
}

// Reverse swaps only the 3-bit colours; bright stays with the foreground and blink with its own
// bit. Foreground 6 on 1 with bright is 0x1E, and reversed 0x69. It must run after any change to
// the fields, since glyphs and erases use attr_ alone.
void ScreenModel::UpdateAttr() {
  const int fg = reverse_ ? bg_ : fg_;
  const int bg = reverse_ ? fg_ : bg_;
  attr_ = static_cast<std::uint8_t>(fg | (bright_ ? 0x08 : 0) | (bg << 4) | (blink_ ? 0x80 : 0));
}

// Keeps row_ and col_ within 1-25 and 1-80, on which the unchecked cell index in PutGlyph relies.
// Any explicit move also cancels a pending wrap.
void ScreenModel::Move(int row, int col) {
  row_ = std::clamp(row, 1, kRows);
  col_ = std::clamp(col, 1, kCols);
  wrapPending_ = false;
  Touch();
}

// Like a VT terminal, a character in column 80 leaves the cursor there and the next character
// wraps: a full-width line or the bottom-right cell never scrolls the screen by itself.
void ScreenModel::PutGlyph(std::uint8_t ch) {
  if (wrapPending_) {
    wrapPending_ = false;
    col_ = 1;
    LineFeed();
  }
  cells_[row_ - 1][col_ - 1] = Cell{ch, attr_};
  if (col_ < kCols) {
    ++col_;
  } else {
    wrapPending_ = true;
  }
  Touch();
}

// Scrolls only from the region's bottom row. A cursor below the region goes down to row 25 and
// stays there, without scrolling. The column is left alone.
void ScreenModel::LineFeed() {
  if (row_ == scrollBottom_) {
    ScrollUp();
  } else if (row_ < kRows) {
    ++row_;
  }
  Touch();
}

void ScreenModel::ScrollUp() {
  // r is a 1-based row, so cells_[r] is the row below it: r = 1 copies row 2 over row 1. Going
  // downwards, each row is read before it is overwritten.
  for (int r = scrollTop_; r < scrollBottom_; ++r) {
    std::copy(std::begin(cells_[r]), std::end(cells_[r]), std::begin(cells_[r - 1]));
  }
  EraseCells(scrollBottom_, 1, kCols);
}

// Blanks take the current attribute, so erased and scrolled-in rows show the current background.
// The cursor and a pending wrap are left as they are.
void ScreenModel::EraseCells(int row, int fromCol, int toCol) {
  if (row < 1 || row > kRows) return;
  fromCol = std::max(fromCol, 1);
  toCol = std::min(toCol, kCols);
  for (int c = fromCol; c <= toCol; ++c) cells_[row - 1][c - 1] = Cell{' ', attr_};
  Touch();
}

void ScreenModel::SetCursor(int row, int col) {
  Move(row, col);
}
int ScreenModel::CursorRow() const {
  return row_;
}
int ScreenModel::CursorCol() const {
  return col_;
}

// Splits the byte into the fields SGR works on, so that a later ESC[1m or ESC[44m builds on this
// colour. Reverse is cleared because the byte already holds the colours as shown; otherwise
// UpdateAttr would swap them.
void ScreenModel::SetAttr(std::uint8_t attr) {
  fg_ = attr & 0x07;
  bright_ = (attr & 0x08) != 0;
  bg_ = (attr >> 4) & 0x07;
  blink_ = (attr & 0x80) != 0;
  reverse_ = false;
  UpdateAttr();
}

std::uint8_t ScreenModel::Attr() const {
  return attr_;
}

// Foreground 30 on 1 blinks: 30 & 0x0F is 14, and 0x0E | 0x10 | 0x80 makes 0x9E.
void ScreenModel::SetColour(int fg, int bg) {
  const bool blink = fg >= 16;
  SetAttr(static_cast<std::uint8_t>((fg & 0x0F) | ((bg & 0x07) << 4) | (blink ? 0x80 : 0)));
}

void ScreenModel::Clear() {
  for (int r = 1; r <= kRows; ++r) EraseCells(r, 1, kCols);
  Move(1, 1);
}

void ScreenModel::SetScrollRegion(int top, int bottom) {
  top = std::clamp(top, 1, kRows);
  bottom = std::clamp(bottom, 1, kRows);
  // A region needs at least two rows; any other pair, after clamping, leaves the former region in
  // force.
  if (top >= bottom) return;
  scrollTop_ = top;
  scrollBottom_ = bottom;
}

int ScreenModel::ScrollTop() const {
  return scrollTop_;
}
int ScreenModel::ScrollBottom() const {
  return scrollBottom_;
}

// The program's own text output: the teletype controls act, every other byte is a glyph.
void ScreenModel::Print(std::string_view text) {
  AnsiAction a;
  for (const char c : text) {
    const auto b = static_cast<std::uint8_t>(c);
    // The parser is bypassed, so an ESC byte here is drawn as a glyph and a sequence half read by
    // Feed is not disturbed.
    const bool control = b == kCr || b == kLf || b == kBs || b == kBel || b == kTab;
    a.kind = control ? AnsiActionKind::Control : AnsiActionKind::Print;
    a.byte = b;
    Apply(a);
  }
}

void ScreenModel::NewLine() {
  Print("\r\n");
}

// Writes past the cursor, the current attribute and the wrap state, none of which change; a
// position off the screen is ignored.
void ScreenModel::PutCell(int row, int col, std::uint8_t ch, std::uint8_t attr) {
  if (row < 1 || row > kRows || col < 1 || col > kCols) return;
  cells_[row - 1][col - 1] = Cell{ch, attr};
  Touch();
}

void ScreenModel::ShowCursor(bool visible) {
  if (visible == cursorVisible_) return;
  cursorVisible_ = visible;
  Touch();
}

bool ScreenModel::CursorVisible() const {
  return cursorVisible_;
}
void ScreenModel::Bell() {
  ++bells_;
}
int ScreenModel::BellCount() const {
  return bells_;
}

Cell ScreenModel::At(int row, int col) const {
  if (row < 1 || row > kRows || col < 1 || col > kCols) return Cell{};
  return cells_[row - 1][col - 1];
}

std::string ScreenModel::RowText(int row) const {
  if (row < 1 || row > kRows) return {};
  std::string text(kCols, ' ');
  for (int c = 0; c < kCols; ++c) {
    text[static_cast<std::size_t>(c)] = static_cast<char>(cells_[row - 1][c].ch);
  }
  return text;
}

std::string ScreenModel::Text(int row, int col, int length) const {
  // A row off the screen comes back empty, which the next test catches. A length past column 80 is
  // cut short: column 78 with length 10 gives 3 characters.
  const std::string text = RowText(row);
  if (text.empty() || col < 1 || col > kCols || length <= 0) return {};
  // Both are positive here, checked above.
  return text.substr(static_cast<std::size_t>(col - 1), static_cast<std::size_t>(length));
}

std::uint64_t ScreenModel::Generation() const {
  return generation_;
}

}  // namespace ct
