// The sysop's local screen: the model, and a mirror terminal sent only the cells that changed.
#include "platform/local_console.h"

#include <string>

#include "platform/cp437.h"

namespace ct {

namespace {

constexpr int kRows = ScreenModel::kRows;
constexpr int kCols = ScreenModel::kCols;

// PC colour n is ANSI colour kPcToAnsi[n]: blue/red and cyan/brown trade places.
constexpr char kPcToAnsi[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};

// Fewer unchanged cells than this between two changes are sent again rather than jumped.
constexpr int kMaxGapResend = 4;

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

// A terminal that is not UTF-8 gets the CP437 byte itself, except where that byte would act
// as a control (C0, DEL, and the C1 bytes that start a sequence or a string and would swallow
// what follows): those are shown as a printable look-alike.
std::uint8_t RawGlyph(std::uint8_t ch) {
  constexpr char kControlLookalike[33] = " oov***\xF9\xDBo\xDBo+dd*><|!PS\xDC|^v><L-^v";
  if (ch < 0x20) return static_cast<std::uint8_t>(kControlLookalike[ch]);
  switch (ch) {
    case 0x7F:
      return '^';
    case 0x90:
      return 'E';
    case 0x98:
      return 'y';
    case 0x9B:
      return 'c';
    case 0x9D:
      return 'Y';
    case 0x9E:
      return 'P';
    case 0x9F:
      return 'f';
    default:
      return ch;
  }
}

}  // namespace

// What the mirror terminal shows, as far as this side knows.
struct LocalConsole::MirrorState {
  Cell shown[kRows][kCols];
  bool cellsKnown = false;
  int row = 0, col = 0;  // the terminal's cursor; row 0 when not known
  int attr = -1;         // the terminal's attribute; -1 when not known
  int visible = -1;      // the terminal cursor's visibility; -1 when not known
  int bells = 0;
  std::uint64_t generation = 0;
  bool synced = false;
};

LocalConsole::LocalConsole() = default;
LocalConsole::~LocalConsole() = default;

void LocalConsole::Write(std::string_view bytes) {
  model_.Feed(bytes);
  Sync();
}

void LocalConsole::SetCursor(int row, int col) {
  model_.SetCursor(row, col);
  Sync();
}

void LocalConsole::SetColour(int fg, int bg) {
  model_.SetColour(fg, bg);
  Sync();
}

void LocalConsole::Clear() {
  model_.Clear();
  Sync();
}

void LocalConsole::SetScrollRegion(int top, int bottom) {
  model_.SetScrollRegion(top, bottom);
  Sync();
}

void LocalConsole::ShowCursor(bool visible) {
  model_.ShowCursor(visible);
  Sync();
}

void LocalConsole::Bell() {
  model_.Bell();
  Sync();
}

void LocalConsole::Print(std::string_view text) {
  model_.Print(text);
  Sync();
}

void LocalConsole::NewLine() {
  model_.NewLine();
  Sync();
}

void LocalConsole::PutCell(int row, int col, std::uint8_t ch, std::uint8_t attr) {
  model_.PutCell(row, col, ch, attr);
  Sync();
}

void LocalConsole::AttachMirror(TerminalSink* sink) {
  std::erase_if(mirrors_, [](const Mirror& m) { return m.primary; });
  if (sink == nullptr) return;
  mirrors_.push_back(Mirror{sink, true, std::make_unique<MirrorState>()});
  mirrors_.back().state->bells = model_.BellCount();  // old bells are not rung again
  RepaintMirror(mirrors_.back());
}

void LocalConsole::AddMirror(TerminalSink* sink) {
  if (sink == nullptr) return;
  mirrors_.push_back(Mirror{sink, false, std::make_unique<MirrorState>()});
  mirrors_.back().state->bells = model_.BellCount();
  RepaintMirror(mirrors_.back());
}

void LocalConsole::RemoveMirror(TerminalSink* sink) {
  std::erase_if(mirrors_, [sink](const Mirror& m) { return !m.primary && m.sink == sink; });
}

void LocalConsole::Repaint() {
  for (Mirror& m : mirrors_) RepaintMirror(m);
}

void LocalConsole::Repaint(TerminalSink* sink) {
  for (Mirror& m : mirrors_) {
    if (m.sink == sink) RepaintMirror(m);
  }
}

void LocalConsole::RepaintMirror(Mirror& mirror) {
  const int bells = mirror.state->bells;
  *mirror.state = MirrorState{};
  mirror.state->bells = bells;
  // Also wipes whatever a larger terminal shows outside the 80x25 screen.
  mirror.sink->Write("\x1b[0m\x1b[2J");
  Sync(mirror);
}

void LocalConsole::ReleaseMirrors() {
  held_ = false;
  if (behind_) Sync();
}

void LocalConsole::Sync() {
  behind_ = held_;
  if (held_) return;
  for (Mirror& m : mirrors_) Sync(m);
}

void LocalConsole::Sync(Mirror& mirror) {
  TerminalSink* const sink = mirror.sink;
  MirrorState& m = *mirror.state;
  std::string out;

  if (model_.BellCount() != m.bells) {
    out += '\a';  // a burst of bells rings once
    m.bells = model_.BellCount();
  }
  if (!m.synced || m.generation != model_.Generation()) {
    const bool utf8 = sink->Utf8();
    auto sendCell = [&](int r, int c, const Cell& cell) {
      if (m.attr != cell.attr) {
        AppendSgr(out, cell.attr);
        m.attr = cell.attr;
      }
      if (utf8) {
        AppendCp437AsUtf8(out, cell.ch);
      } else {
        out += static_cast<char>(RawGlyph(cell.ch));
      }
      m.shown[r - 1][c - 1] = cell;
      // After column 80 terminals differ in where the cursor is: position afresh.
      if (++m.col > kCols) m.row = 0;
    };

    for (int r = 1; r <= kRows; ++r) {
      for (int c = 1; c <= kCols; ++c) {
        const Cell cell = model_.At(r, c);
        const Cell& was = m.shown[r - 1][c - 1];
        if (m.cellsKnown && cell.ch == was.ch && cell.attr == was.attr) continue;
        if (m.visible != 0) {
          out += "\x1b[?25l";  // no cursor flying over the screen while painting
          m.visible = 0;
        }
        if (m.row != r || m.col != c) {
          bool resend = m.row == r && c > m.col && c - m.col <= kMaxGapResend;
          for (int g = m.col; resend && g < c; ++g) resend = model_.At(r, g).attr == m.attr;
          if (resend) {
            for (int g = m.col; g < c; ++g) sendCell(r, g, model_.At(r, g));
          } else {
            AppendCup(out, r, c);
            m.row = r;
            m.col = c;
          }
        }
        sendCell(r, c, cell);
      }
    }
    m.cellsKnown = true;

    if (m.row != model_.CursorRow() || m.col != model_.CursorCol()) {
      AppendCup(out, model_.CursorRow(), model_.CursorCol());
      m.row = model_.CursorRow();
      m.col = model_.CursorCol();
    }
    const int visible = model_.CursorVisible() ? 1 : 0;
    if (m.visible != visible) {
      out += visible != 0 ? "\x1b[?25h" : "\x1b[?25l";
      m.visible = visible;
    }
    m.generation = model_.Generation();
    m.synced = true;
  }
  if (!out.empty()) sink->Write(out);
}

}  // namespace ct
