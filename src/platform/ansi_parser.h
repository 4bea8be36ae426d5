// SPDX-License-Identifier: MIT
// The ANSI console driver's byte interpreter: a state table turning bytes into screen actions.
#pragma once

#include <array>
#include <cstdint>

namespace ct {

enum class AnsiActionKind : std::uint8_t {
  None,     // the byte was taken into a sequence (or dropped)
  Print,    // byte: a character to show as its CP437 glyph
  Control,  // byte: CR, LF, BS, BEL or TAB
  Csi,      // byte: the final character of ESC [ ... ; marker and params filled in
  Esc,      // byte: the character after a lone ESC ('7' save, '8' restore)
};

struct AnsiAction {
  static constexpr int kMaxParams = 16;
  static constexpr int kMaxValue = 9999;

  AnsiActionKind kind = AnsiActionKind::None;
  std::uint8_t byte = 0;
  std::uint8_t marker = 0;               // '<', '=', '>' or '?' right after ESC [, else 0
  int count = 0;                         // parameters given, empty ones included
  std::array<int, kMaxParams> params{};  // -1 for an empty parameter

  // Parameter i, or fallback when it is missing, empty, or 0 and zeroIsDefault.
  int Param(int i, int fallback, bool zeroIsDefault = false) const {
    if (i < 0 || i >= count) return fallback;
    const int value = params[static_cast<std::size_t>(i)];
    if (value < 0 || (zeroIsDefault && value == 0)) return fallback;
    return value;
  }
};

class AnsiParser {
 public:
  // Takes one byte; the result is valid until the next call.
  const AnsiAction& Step(std::uint8_t byte);
  void Reset();

 private:
  void BeginParam(int index);
  std::uint8_t state_ = 0;
  int index_ = -1;  // the parameter being read; -1 before the first
  AnsiAction action_;
};

}  // namespace ct
