// SPDX-License-Identifier: MIT
// The sysop's local screen: the screen model, optionally mirrored to a real terminal.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/screen_model.h"

namespace ct {

// Where the local screen is mirrored: the sysop's terminal.
class TerminalSink {
 public:
  virtual ~TerminalSink() = default;
  virtual void Write(std::string_view bytes) = 0;
  virtual bool Utf8() const = 0;  // CP437 is turned into UTF-8 for the mirror
};

class LocalConsole {
 public:
  LocalConsole();
  ~LocalConsole();

  ScreenModel& model() { return model_; }
  const ScreenModel& model() const { return model_; }

  // The console device: bytes interpreted as ANSI, as DOS's ANSI.SYS would.
  void Write(std::string_view bytes);

  void SetCursor(int row, int col);
  void SetColour(int fg, int bg);
  void Clear();
  void SetScrollRegion(int top, int bottom);
  void ShowCursor(bool visible);
  void Bell();
  void Print(std::string_view text);
  void NewLine();
  void PutCell(int row, int col, std::uint8_t ch, std::uint8_t attr);

  // From now on every change is mirrored to sink, the sysop's own terminal, in place of the
  // one attached before (nullptr: none). Mirrors added with AddMirror stay.
  void AttachMirror(TerminalSink* sink);
  // One more terminal watching the screen: painted in full now, then sent the changes.
  // The sink must stay valid until RemoveMirror.
  void AddMirror(TerminalSink* sink);
  void RemoveMirror(TerminalSink* sink);
  // Repaints every mirror in full (after a shell, or when a terminal was resized).
  void Repaint();
  // Repaints one mirror in full.
  void Repaint(TerminalSink* sink);

  // While held, changes reach the model at once and the mirrors when released: a burst of
  // changes is one update of each mirror, not one for each change.
  void HoldMirrors() { held_ = true; }
  void ReleaseMirrors();

 private:
  struct MirrorState;
  struct Mirror {
    TerminalSink* sink;
    bool primary;
    std::unique_ptr<MirrorState> state;
  };
  void Sync();
  void Sync(Mirror& mirror);
  void RepaintMirror(Mirror& mirror);
  ScreenModel model_;
  std::vector<Mirror> mirrors_;
  bool held_ = false;
  bool behind_ = false;  // held changes the mirrors have not had
};

}  // namespace ct
