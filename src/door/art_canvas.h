// SPDX-License-Identifier: MIT
// Pictures for the screen as rows of text that carry their own colour and cursor-forward
// sequences, painted cell by cell from box and block characters.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ct {

// Code page 437 bytes of a text written with the Unicode box, block and shape characters
// (ASCII stays as it is; a character the code page lacks becomes "?").
std::string Cp437(std::string_view utf8);

// The ANSI attribute sequence of PC colours fg on bg, blinking or not; it resets first.
std::string AnsiColour(int fg, int bg, bool blink = false);

// Cells painted in any order (later paint wins); each row then becomes one text for an
// art row: skipped cells as ESC[nC, colour sequences only where the colour changes.
class ArtCanvas {
 public:
  void Put(int row, int col, int fg, int bg, std::string_view utf8, bool blink = false);
  // The one character ch (UTF-8) in every column from fromCol to toCol.
  void Fill(int row, int fromCol, int toCol, int fg, int bg, std::string_view ch);
  std::string RowText(int row) const;

 private:
  struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t fg = 7;
    std::uint8_t bg = 0;
    bool blink = false;
    bool painted = false;
  };
  std::array<std::array<Cell, 80>, 25> cells_{};
};

// An art row: one DoorWrite of text at row, current column, markup off, new line after
// unless newLine is false.
void WriteArtRow(int row, const std::string& text, bool newLine = true);

}  // namespace ct
