// SPDX-License-Identifier: MIT
// The sysop's local screen: the model, and each mirror terminal painted from it as it changes.
#include "platform/local_console.h"

#include <string>

#include "platform/paint.h"

namespace ct {

// What the mirror terminal shows, as far as this side knows, and what it has had.
struct LocalConsole::MirrorState {
  // A fresh view knows nothing of the terminal (cellsKnown false, row 0, attr and visible -1), so
  // the first Paint sends all cells and places the cursor.
  TerminalView shown;
  int bells = 0;
  std::uint64_t generation = 0;
  // Forces the first paint even if the model's generation happens to equal the initial 0.
  bool synced = false;
};

LocalConsole::LocalConsole() = default;
// Defined here, where MirrorState is complete: the header only declares it, and destroying the
// unique_ptr in each Mirror needs the full type.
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
  // The old primary goes even when sink is null, which is how a caller detaches it.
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

// Matches by pointer, so a sink added twice loses both entries; the primary stays even if it uses
// the same sink.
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

// The bell count outlives the reset: back at 0 against a model count of 3, the next Sync would
// ring for bells already heard.
void LocalConsole::RepaintMirror(Mirror& mirror) {
  const int bells = mirror.state->bells;
  *mirror.state = MirrorState{};
  mirror.state->bells = bells;
  // Also wipes whatever a larger terminal shows outside the 80x25 screen.
  mirror.sink->Write("\x1b[0m\x1b[2J");
  // This overload ignores held_, so a full repaint goes out at once even while the mirrors are
  // held.
  Sync(mirror);
}

void LocalConsole::ReleaseMirrors() {
  // Cleared before Sync, which would otherwise only mark the mirrors behind again and send
  // nothing.
  held_ = false;
  if (behind_) Sync();
}

void LocalConsole::Sync() {
  behind_ = held_;
  if (held_) return;
  for (Mirror& m : mirrors_) Sync(m);
}

void LocalConsole::Sync(Mirror& mirror) {
  MirrorState& m = *mirror.state;
  std::string out;
  if (model_.BellCount() != m.bells) {
    out += '\a';  // a burst of bells rings once
    m.bells = model_.BellCount();
  }
  // An unchanged generation skips the paint, so a lone bell need not compare the whole screen.
  if (!m.synced || m.generation != model_.Generation()) {
    Painted painted = Paint(m.shown, ViewOf(model_), mirror.sink->Utf8());
    out += painted.bytes;
    // Painted also carries the attribute and cursor left on the terminal, which the next Paint
    // starts from.
    m.shown = painted.shown;
    m.generation = model_.Generation();
    m.synced = true;
  }
  if (!out.empty()) mirror.sink->Write(out);
}

}  // namespace ct
