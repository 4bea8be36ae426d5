// SPDX-License-Identifier: MIT
// The painter: the cells that differ, the cursor and the attribute, as ANSI.
#include "platform/paint.h"

#include "platform/cp437.h"

namespace ct {

namespace {

constexpr int kRows = ScreenModel::kRows;
constexpr int kCols = ScreenModel::kCols;

// PC colour n is ANSI colour kPcToAnsi[n]: blue/red and cyan/brown trade places.
constexpr char kPcToAnsi[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};

// Fewer unchanged cells than this between two changes are sent again rather than jumped.
constexpr int kMaxGapResend = 4;

// The look-alikes of the bytes that would act as controls: 0x00-0x1F, then 0x80-0x9F.
constexpr char kC0Lookalike[33] = " oov***\xF9\xDBo\xDBo+dd*><|!PS\xDC|^v><L-^v";
constexpr char kC1Lookalike[33] = "CueaaaaceeeiiiAAEaAooouuyOUcLYPf";

void AppendSgr(std::string& out, std::uint8_t attr) {
  out += "\x1b[0;";
  if ((attr & 0x08) != 0) out += "1;";
  if ((attr & 0x80) != 0) out += "5;";
  out += '3';
  out += kPcToAnsi[attr & 0x07];
  out += ";4";
  out += kPcToAnsi[(attr >> 4) & 0x07];
  out += 'm';
}

void AppendCup(std::string& out, int row, int col) {
  out += "\x1b[" + std::to_string(row) + ';' + std::to_string(col) + 'H';
}

// One paint in progress: the bytes so far and what the terminal shows after them.
class Painter {
 public:
  Painter(const TerminalView& shown, const TerminalView& want, bool utf8)
      : want_(want), utf8_(utf8) {
    done_.shown = shown;
  }

  Painted Run() {
    for (int r = 1; r <= kRows; ++r) {
      for (int c = 1; c <= kCols; ++c) {
        if (!Differs(r, c)) continue;
        HideCursor();
        MoveTo(r, c);
        Send(r, c);
      }
    }
    m().cellsKnown = true;
    if (m().row != want_.row || m().col != want_.col) {
      AppendCup(out(), want_.row, want_.col);
      m().row = want_.row;
      m().col = want_.col;
    }
    if (m().visible != want_.visible) {
      out() += want_.visible != 0 ? "\x1b[?25h" : "\x1b[?25l";
      m().visible = want_.visible;
    }
    return std::move(done_);
  }

 private:
  TerminalView& m() { return done_.shown; }
  std::string& out() { return done_.bytes; }
  const Cell& Want(int r, int c) const { return want_.cells[r - 1][c - 1]; }

  bool Differs(int r, int c) {
    const Cell& was = m().cells[r - 1][c - 1];
    const Cell& cell = Want(r, c);
    return !m().cellsKnown || cell.ch != was.ch || cell.attr != was.attr;
  }

  void HideCursor() {
    if (m().visible == 0) return;
    out() += "\x1b[?25l";  // no cursor flying over the screen while painting
    m().visible = 0;
  }

  // To (r, c): over a short run of cells in the attribute already set by sending them
  // again, else by a cursor position.
  void MoveTo(int r, int c) {
    if (m().row == r && m().col == c) return;
    bool resend = m().row == r && c > m().col && c - m().col <= kMaxGapResend;
    for (int g = m().col; resend && g < c; ++g) resend = Want(r, g).attr == m().attr;
    if (resend) {
      for (int g = m().col; g < c; ++g) Send(r, g);
      return;
    }
    AppendCup(out(), r, c);
    m().row = r;
    m().col = c;
  }

  void Send(int r, int c) {
    const Cell& cell = Want(r, c);
    if (m().attr != cell.attr) {
      AppendSgr(out(), cell.attr);
      m().attr = cell.attr;
    }
    AppendGlyph(out(), cell.ch, utf8_);
    m().cells[r - 1][c - 1] = cell;
    // After column 80 terminals differ in where the cursor is: position afresh.
    if (++m().col > kCols) m().row = 0;
  }

  const TerminalView& want_;
  const bool utf8_;
  Painted done_;
};

}  // namespace

TerminalView ViewOf(const ScreenModel& screen) {
  TerminalView v;
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kCols; ++c) v.cells[r - 1][c - 1] = screen.At(r, c);
  }
  v.cellsKnown = true;
  v.row = screen.CursorRow();
  v.col = screen.CursorCol();
  v.visible = screen.CursorVisible() ? 1 : 0;
  return v;
}

Painted Paint(const TerminalView& shown, const TerminalView& want, bool utf8) {
  return Painter(shown, want, utf8).Run();
}

void AppendGlyph(std::string& out, std::uint8_t ch, bool utf8) {
  if (utf8) {
    AppendCp437AsUtf8(out, ch);
  } else if (ch < 0x20) {
    out += kC0Lookalike[ch];
  } else if (ch == 0x7F) {
    out += '^';
  } else if (ch >= 0x80 && ch <= 0x9F) {
    out += kC1Lookalike[ch - 0x80];
  } else {
    out += static_cast<char>(ch);
  }
}

}  // namespace ct
