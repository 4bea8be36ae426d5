// SPDX-License-Identifier: MIT
// The 80x25 PC text screen: CP437 cells with attributes, fed by ANSI bytes or direct calls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ansi_parser.h"

namespace ct {

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;  // bits 0-3 foreground, 4-6 background, 7 blink
  int fg() const { return attr & 0x0F; }
  int bg() const { return (attr >> 4) & 0x07; }
  bool blink() const { return (attr & 0x80) != 0; }
};

class ScreenModel {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  ScreenModel();
  // A blank screen whose scroll region is rows top to bottom.
  static ScreenModel WithScrollRegion(int top, int bottom);

  // Interprets bytes as the PC's ANSI console driver does (cursor moves, SGR,
  // erase, save/restore, CR LF BS BEL TAB; other control bytes show as glyphs).
  void Feed(std::string_view bytes);

  // Direct operations, rows and columns 1-based.
  void SetCursor(int row, int col);
  int CursorRow() const;
  int CursorCol() const;
  void SetAttr(std::uint8_t attr);
  std::uint8_t Attr() const;
  void SetColour(int fg, int bg);  // bg 0-7; fg above 15 sets blink (PC colour numbers 16-31)
  void Clear();                    // whole screen in the current attribute, cursor to 1,1
  void SetScrollRegion(int top, int bottom);
  int ScrollTop() const;
  int ScrollBottom() const;
  void Print(std::string_view text);  // at the cursor, wrapping and scrolling inside the region
  void NewLine();                     // CR LF, scrolling inside the region
  void PutCell(int row, int col, std::uint8_t ch, std::uint8_t attr);
  void ShowCursor(bool visible);
  bool CursorVisible() const;
  void Bell();
  int BellCount() const;

  // What a person sees.
  Cell At(int row, int col) const;
  std::string RowText(int row) const;  // the 80 characters of a row, CP437
  std::string Text(int row, int col, int length) const;
  // Increments whenever any cell, the cursor or its visibility changes.
  std::uint64_t Generation() const;

 private:
  void Apply(const AnsiAction& action);
  void PutGlyph(std::uint8_t ch);
  void LineFeed();
  void ScrollUp();
  void EraseCells(int row, int fromCol, int toCol);
  void SelectGraphics(const AnsiAction& action);
  void UpdateAttr();
  void Move(int row, int col);
  void Touch() { ++generation_; }

  Cell cells_[kRows][kCols];
  int row_ = 1, col_ = 1;
  bool wrapPending_ = false;  // a character went into column 80; the next one wraps
  int savedRow_ = 1, savedCol_ = 1;
  // The attribute as the driver builds it from SGR: colour, bright, blink, reverse.
  int fg_ = 7, bg_ = 0;
  bool bright_ = false, blink_ = false, reverse_ = false;
  std::uint8_t attr_ = 0x07;
  int scrollTop_ = 1, scrollBottom_ = kRows;
  bool cursorVisible_ = true;
  int bells_ = 0;
  std::uint64_t generation_ = 0;
  AnsiParser parser_;
};

}  // namespace ct
