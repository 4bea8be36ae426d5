// SPDX-License-Identifier: MIT
// Door output: one byte string per item, sent to the caller and the local screen alike.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// WaitOrLocalKey, for messages of the local screen alone.
#include "platform/parts.h"

namespace ct {

void DoorAnsiColor(int fg, int bg, std::string& fgPart, std::string& bgPart);

enum class Centring { AtColumn, Centred };
// Only the ASCII letters change.
enum class TextCase { AsGiven, Upper, Lower };

// What a DoorWrite sets; a call names only what differs from these.
struct WriteOptions {
  int fg = 15;
  int bg = 0;
  bool blink = false;
  bool bell = false;  // rings the caller's terminal after the text
  int row = 0;        // 0: the runtime cursor's row
  int col = 0;        // 0: the runtime cursor's column
  bool newLine = false;
  // Centred applies to a visible text of at most 80 characters; a longer one stays at col.
  Centring centre = Centring::AtColumn;
  TextCase caseMode = TextCase::AsGiven;
  bool markup = false;  // the colour markup is applied
};

// One text item to both sides, e.g. DoorWrite(text, {.fg = 14, .row = 9, .col = 7}).
void DoorWrite(std::string text, const WriteOptions& options = {});

// Removes the prefixed opening codes of the colour markup from position start (1-based).
void DoorStripMarkup(std::string& text, int start);

void DoorNewLine(int count);
// Clears both screens in bg reduced into 0-7; returns the reduced value.
int DoorClearScreen(int bg);
void DoorClearToEol(int row, int col, int bg);

// 80x25 cells, row-major: low byte character, high byte PC attribute.
using ScreenImage = std::array<std::uint16_t, 2000>;
// The caller's screen as it stands: the local screen, or while the local display is off the
// copy kept of what the caller was shown.
void DoorSaveScreen(ScreenImage& image);
// The local display goes off: from now on the caller's screen is kept apart from it.
void DoorHideLocalScreen();
void DoorRestoreScreen(const ScreenImage& image);

// Waits whole seconds (18 ticks each), sleeping; carrier loss is still noticed.
void DoorDelay(int seconds);

// Sends to the caller only / to the local screen only, honouring localMode and displayOn.
void DoorSendRemote(const std::string& bytes);
void DoorSendLocal(const std::string& bytes);

}  // namespace ct
