// SPDX-License-Identifier: MIT
// Pictures for the screen as rows of text that carry their own colour and cursor-forward
// sequences, painted cell by cell from box and block characters.
#include "door/art_canvas.h"

#include "door/output.h"
#include "platform/parts.h"

namespace ct {

namespace {

struct GlyphCode {
  char32_t unicode;
  std::uint8_t cp437;
};

// GlyphFor searches this table; a shape without a row prints as "?", so a new picture character
// needs its row here first.
constexpr GlyphCode kGlyphs[] = {
    {U'─', 0xC4}, {U'│', 0xB3}, {U'┌', 0xDA}, {U'┐', 0xBF}, {U'└', 0xC0}, {U'┘', 0xD9},
    {U'├', 0xC3}, {U'┤', 0xB4}, {U'┬', 0xC2}, {U'┴', 0xC1}, {U'┼', 0xC5}, {U'═', 0xCD},
    {U'║', 0xBA}, {U'╒', 0xD5}, {U'╓', 0xD6}, {U'╔', 0xC9}, {U'╕', 0xB8}, {U'╖', 0xB7},
    {U'╗', 0xBB}, {U'╘', 0xD4}, {U'╙', 0xD3}, {U'╚', 0xC8}, {U'╛', 0xBE}, {U'╜', 0xBD},
    {U'╝', 0xBC}, {U'╞', 0xC6}, {U'╟', 0xC7}, {U'╠', 0xCC}, {U'╡', 0xB5}, {U'╢', 0xB6},
    {U'╣', 0xB9}, {U'╤', 0xD1}, {U'╥', 0xD2}, {U'╦', 0xCB}, {U'╧', 0xCF}, {U'╨', 0xD0},
    {U'╩', 0xCA}, {U'╪', 0xD8}, {U'╫', 0xD7}, {U'╬', 0xCE}, {U'▀', 0xDF}, {U'▄', 0xDC},
    {U'█', 0xDB}, {U'▌', 0xDD}, {U'▐', 0xDE}, {U'░', 0xB0}, {U'▒', 0xB1}, {U'▓', 0xB2},
    {U'■', 0xFE}, {U'►', 0x10}, {U'◄', 0x11},
};

// PC colour number (0-7) to the ANSI colour digit.
constexpr char kAnsiDigit[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};

std::uint8_t GlyphFor(char32_t unicode) {
  if (unicode < 0x80) return static_cast<std::uint8_t>(unicode);
  for (const GlyphCode& g : kGlyphs) {
    if (g.unicode == unicode) return g.cp437;
  }
  return '?';
}

}  // namespace

std::string Cp437(std::string_view utf8) {
  std::string out;
  Utf8Decoder decoder;
  for (const char c : utf8) {
    decoder.Take(static_cast<std::uint8_t>(c), [&out](char32_t cp) {
      out += static_cast<char>(cp == Utf8Decoder::kBad ? '?' : GlyphFor(cp));
    });
  }
  if (decoder.Pending()) out += '?';  // a character cut short by the end
  return out;
}

std::string AnsiColour(int fg, int bg, bool blink) {
  std::string s = "\x1b[";
  // Colours 8 to 15 are the first eight with the bold attribute: 12 on 1 gives ESC[1;31;44m, as PC
  // red 4 is ANSI 1 and PC blue 1 is ANSI 4.
  s += fg >= 8 ? "1" : "0";
  if (blink) s += ";5";
  s += ";3";
  s += kAnsiDigit[fg & 7];
  s += ";4";
  s += kAnsiDigit[bg & 7];
  s += 'm';
  return s;
}

void ArtCanvas::Put(int row, int col, int fg, int bg, std::string_view utf8, bool blink) {
  if (row < 1 || row > 25) return;
  for (char c : Cp437(utf8)) {
    if (col >= 1 && col <= 80) {
      Cell& cell = cells_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)];
      cell = {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(fg),
              static_cast<std::uint8_t>(bg), blink, true};
    }
    ++col;
  }
}

void ArtCanvas::Fill(int row, int fromCol, int toCol, int fg, int bg, std::string_view ch) {
  std::string run;
  for (int c = fromCol; c <= toCol; ++c) run += ch;
  Put(row, fromCol, fg, bg, run);
}

std::string ArtCanvas::RowText(int row) const {
  std::string out;
  if (row < 1 || row > 25) return out;
  const auto& cells = cells_[static_cast<std::size_t>(row - 1)];
  std::size_t last = 0;
  for (std::size_t c = 1; c <= 80; ++c) {
    if (cells[c - 1].painted) last = c;
  }
  int skipped = 0;
  int fg = -1, bg = -1;
  bool blink = false;
  for (std::size_t c = 1; c <= last; ++c) {
    const Cell& cell = cells[c - 1];
    if (!cell.painted) {
      ++skipped;
      continue;
    }
    if (skipped > 0) {
      out += "\x1b[" + std::to_string(skipped) + "C";
      skipped = 0;
    }
    if (cell.fg != fg || cell.bg != bg || cell.blink != blink) {
      fg = cell.fg;
      bg = cell.bg;
      blink = cell.blink;
      out += AnsiColour(fg, bg, blink);
    }
    out += static_cast<char>(cell.ch);
  }
  return out;
}

void WriteArtRow(int row, const std::string& text, bool newLine) {
  // No column is passed, and RowText counts its gaps from column 1, so the cursor has to be there
  // for the picture to line up.
  DoorWrite(text, {.fg = 4, .bg = 7, .row = row, .newLine = newLine});
}

}  // namespace ct
