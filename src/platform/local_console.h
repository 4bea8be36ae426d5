// The sysop's local screen: the screen model, optionally mirrored to a real terminal.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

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

  // From now on every change is mirrored to sink (nullptr: model only).
  void AttachMirror(TerminalSink* sink);
  // Repaints the whole mirror (after a shell, or when the terminal was resized).
  void Repaint();

 private:
  void Sync();
  ScreenModel model_;
  TerminalSink* sink_ = nullptr;
  struct MirrorState;
  std::unique_ptr<MirrorState> mirror_;
};

}  // namespace ct
