// SPDX-License-Identifier: MIT
// Door output: colour strings, colour markup, and every write to both screens.
#include "door/output.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "bbs/bbs.h"
#include "door/status_bar.h"
#include "platform/parts.h"
#include "platform/platform.h"

namespace ct {

namespace {

constexpr int kLastDoorRow = 23;
constexpr int kLastCol = 80;
constexpr int kDoorCells = kLastDoorRow * kLastCol;
constexpr int kTicksPerSecond = 18;
// TickCount() is milliseconds * kTickScale / kMsPerTickScaled (1193182 / 65536 ticks a second).
constexpr std::int64_t kTickScale = 1193182;
constexpr std::int64_t kMsPerTickScaled = 65536000;

constexpr std::string_view kEsc = "\x1b";
constexpr std::string_view kReset = "\x1b[0m";
constexpr std::string_view kCrLf = "\r\n";

// The part after ESC that selects intensity and foreground, indexed by PC colour.
constexpr std::array<std::string_view, 16> kForegroundParts = {
    "[0;30;", "[0;34;", "[0;32;", "[0;36;", "[0;31;", "[0;35;", "[0;33;", "[0;37;",
    "[1;30;", "[1;34;", "[1;32;", "[1;36;", "[1;31;", "[1;35;", "[1;33;", "[1;37;"};
constexpr std::array<std::string_view, 8> kBackgroundParts = {"40m", "44m", "42m", "46m",
                                                              "41m", "45m", "43m", "47m"};

// The markup characters and the colours of their spans (bright, and dark with "*").
struct MarkupColour {
  char marker;
  int bright;
  int dark;
};
constexpr std::array<MarkupColour, 7> kMarkupColours = {{{'@', 11, 3},
                                                         {'^', 12, 4},
                                                         {'|', 13, 5},
                                                         {'{', 14, 6},
                                                         {'}', 15, 7},
                                                         {'~', 9, 1},
                                                         {'`', 10, 2}}};

// Returns null for a character that is no marker; otherwise a pointer into the constant table,
// which stays valid.
const MarkupColour* FindMarker(char c) {
  for (const MarkupColour& m : kMarkupColours) {
    if (m.marker == c) return &m;
  }
  return nullptr;
}

// Matches a prefix together with its opening marker, such as "*@" (dark) or "%@" (blinking).
bool IsTwoCharCode(std::string_view s) {
  return s.size() == 2 && (s[0] == '*' || s[0] == '%') && FindMarker(s[1]) != nullptr;
}

// The two prefixes may stand in either order: "%*@" and "*%@" both mean dark and blinking.
bool IsThreeCharCode(std::string_view s) {
  return s.size() == 3 && ((s[0] == '%' && s[1] == '*') || (s[0] == '*' && s[1] == '%')) &&
         FindMarker(s[2]) != nullptr;
}

// The attribute sequence of a colour pair; blinking puts attribute 5 in it, and a bright
// colour keeps its bold by sending the sequence twice, the second copy blinking.
std::string ColourSequence(int fg, int bg, bool blink) {
  std::string fgPart, bgPart;
  DoorAnsiColor(fg, bg, fgPart, bgPart);
  std::string seq = fgPart + bgPart;
  if (!blink) return seq;
  // Index 2 is the intensity digit, after ESC and "[". A dark blue on black that blinks therefore
  // becomes ESC[5;34;40m, while a bright colour takes the two-copy path below.
  if (seq[2] == '0') {
    seq[2] = '5';
    return seq;
  }
  std::string blinking = seq;
  blinking[2] = '5';
  return seq + blinking;
}

// Takes out the marker pair just handled in the coloured text. Fewer than two may be left, because
// stripping a prefixed opening code has already removed its marker.
void RemoveFirstTwo(std::string& text, char c) {
  for (int i = 0; i < 2; ++i) {
    const auto at = text.find(c);
    if (at == std::string::npos) return;
    text.erase(at, 1);
  }
}

void ApplyMarkup(std::string& coloured, std::string& plain, int bg, const std::string& callSeq) {
  const auto star = plain.find('*');
  const auto percent = plain.find('%');
  if (star != std::string::npos || percent != std::string::npos) {
    const bool both = star != std::string::npos && percent != std::string::npos;
    DoorStripMarkup(plain, both ? static_cast<int>(std::min(star, percent)) + 1 : 1);
  }

  std::size_t pos = 0;
  for (;;) {
    std::size_t open = std::string::npos, close = std::string::npos;
    for (std::size_t i = pos; i < coloured.size(); ++i) {
      if (FindMarker(coloured[i]) == nullptr) continue;
      const auto partner = coloured.find(coloured[i], i + 1);
      if (partner != std::string::npos) {
        open = i;
        close = partner;
        break;
      }
    }
    if (open == std::string::npos) return;

    std::size_t prefix = 0;
    bool dark = false, blink = false;
    const auto before = [&](std::size_t back) {
      return open >= back ? coloured[open - back] : '\0';
    };
    if ((before(2) == '%' && before(1) == '*') || (before(2) == '*' && before(1) == '%')) {
      prefix = 2;
      dark = blink = true;
    } else if (before(1) == '*') {
      prefix = 1;
      dark = true;
    } else if (before(1) == '%') {
      prefix = 1;
      blink = true;
    }

    const char marker = coloured[open];
    const MarkupColour& colour = *FindMarker(marker);
    const std::string span = coloured.substr(open + 1, close - open - 1);
    std::string rebuilt = coloured.substr(0, open - prefix);
    rebuilt += kReset;
    rebuilt += ColourSequence(dark ? colour.dark : colour.bright, bg, blink);
    rebuilt += span;
    rebuilt += kReset;
    rebuilt += callSeq;
    rebuilt.append(coloured, close + 1);
    coloured = std::move(rebuilt);
    RemoveFirstTwo(plain, marker);
    pos = open + 1;
  }
}

void ChangeCase(std::string& text, int caseMode) {
  if (caseMode != 1 && caseMode != -1) return;
  for (char& c : text) {
    // The unsigned value is needed because toupper and tolower are undefined for negative char
    // values.
    const auto u = static_cast<unsigned char>(c);
    if (u >= 128) continue;  // only the ASCII letters change, as on the PC
    c = static_cast<char>(caseMode == 1 ? std::toupper(u) : std::tolower(u));
  }
}

std::int16_t ClampTo(int value, int low, int high) {
  return static_cast<std::int16_t>(std::clamp(value, low, high));
}

bool LocalShown() {
  return session.bbs.displayOn == -1;
}

// While the local display is off the sysop's screen is left alone, but what the caller is
// shown still goes into the session's copy.
ScreenModel& HiddenScreen() {
  return session.run.hiddenScreen;
}
bool CallerOnLine() {
  return session.bbs.localMode == 0;
}

// Glyphs that the console would take as teletype controls or the start of a sequence
// are repainted as blanks, so that a repaint never moves either cursor by itself.
char RepaintableGlyph(std::uint8_t ch) {
  switch (ch) {
    case 0:
    case 7:
    case 8:
    case 9:
    case 10:
    case 13:
    case 27:
      return ' ';
    default:
      return static_cast<char>(ch);
  }
}

}  // namespace

void DoorAnsiColor(int fg, int bg, std::string& fgPart, std::string& bgPart) {
  if (!ColourInEffect()) {
    fgPart = std::string(kEsc) + std::string(kForegroundParts[15]);
    bgPart = std::string(kBackgroundParts[0]);
    return;
  }
  const int f = fg >= 0 && fg <= 14 ? fg : 15;
  const int b = bg >= 1 && bg <= 7 ? bg : 0;
  fgPart = std::string(kEsc) + std::string(kForegroundParts[static_cast<std::size_t>(f)]);
  bgPart = std::string(kBackgroundParts[static_cast<std::size_t>(b)]);
}

void DoorWrite(std::string text, const WriteOptions& options) {
  const int fg = options.fg;
  const int bg = options.bg;
  const int blink = options.blink ? 1 : 0;
  const int bell = options.bell ? 1 : 0;
  const int row = options.row;
  const int col = options.col;
  const int newLine = options.newLine ? 1 : 0;
  const int centre = options.centre == Centring::Centred ? 1 : 0;
  const int caseMode = options.caseMode == TextCase::Upper   ? 1
                       : options.caseMode == TextCase::Lower ? -1
                                                             : 0;
  const int markup = options.markup ? 1 : 0;
  PollDoorEvents();
  int cursorRow = session.run.cursorRow;
  int cursorCol = session.run.cursorCol;
  if (row != 0) cursorRow = row;
  if (col != 0) cursorCol = col;
  ChangeCase(text, caseMode);

  const std::string callSeq = ColourSequence(fg, bg, blink != 0);
  std::string coloured = callSeq + text;
  std::string plain = std::move(text);
  if (markup != 0) ApplyMarkup(coloured, plain, bg, callSeq);

  cursorRow = std::clamp(cursorRow, 1, kLastDoorRow);
  cursorCol = std::clamp(cursorCol, 1, kLastCol);
  const int length = static_cast<int>(std::min<std::size_t>(plain.size(), 1000));
  if (centre == 1 && plain.size() <= static_cast<std::size_t>(kLastCol)) {
    const int room = kLastCol - length;
    cursorCol = room < 2 ? 1 : room / 2;
  }
  session.run.cursorRow = static_cast<std::int16_t>(cursorRow);
  session.run.cursorCol = static_cast<std::int16_t>(cursorCol);

  std::string out;
  if (session.bbs.ansiDetected == -1) {
    out = std::string(kEsc) + "[" + std::to_string(cursorRow) + ";" + std::to_string(cursorCol) +
          "f" + (ColourInEffect() ? coloured : plain) + std::string(kReset);
  } else {
    out = plain;
  }

  if (LocalShown()) {
    LocalConsole& console = Plat().console();
    console.SetCursor(cursorRow, cursorCol);
    console.Write(out);
  } else {
    HiddenScreen().SetCursor(cursorRow, cursorCol);
    HiddenScreen().Feed(out);
  }
  if (CallerOnLine()) {
    if (bell != 0) out += '\a';
    PortSendText(out);
  }

  session.run.cursorCol = ClampTo(cursorCol + length, 1, kLastCol);
  if (newLine != 0) DoorNewLine(1);
  if (LocalShown()) Plat().console().SetColour(15, 0);
}

void DoorStripMarkup(std::string& text, int start) {
  // The loop bound is the length on entry, while the text shrinks with each erase; the checks
  // against the current size keep the reads inside it.
  const std::size_t entryLength = text.size();
  for (std::size_t p = static_cast<std::size_t>(std::max(start, 1)) - 1; p < entryLength; ++p) {
    // The longer code goes first: at "%*@" the shorter test fails on "%*" and would match one
    // place later, leaving a stray "%".
    if (p + 3 <= text.size() && IsThreeCharCode(std::string_view(text).substr(p, 3))) {
      text.erase(p, 3);
    }
    if (p + 2 <= text.size() && IsTwoCharCode(std::string_view(text).substr(p, 2))) {
      text.erase(p, 2);
    }
  }
}

void DoorNewLine(int count) {
  PollDoorEvents();
  if (count < 1) return;
  int row = session.run.cursorRow;
  for (int i = 0; i < count; ++i) {
    if (CallerOnLine()) PortSendText(kCrLf);
    if (LocalShown()) {
      Plat().console().NewLine();
    } else {
      HiddenScreen().NewLine();
    }
    if (row <= kLastDoorRow) ++row;
  }
  if (row > kLastDoorRow) {
    if (CallerOnLine()) PortSendText(kCrLf);
    row = kLastDoorRow;
  }
  session.run.cursorRow = static_cast<std::int16_t>(row);
  session.run.cursorCol = 1;
}

int DoorClearScreen(int bg) {
  PollDoorEvents();
  session.run.cursorRow = 1;
  session.run.cursorCol = 1;
  if (bg >= 8 && bg <= 15) {
    bg -= 8;
  } else if (bg >= 16 && bg <= 23) {
    bg -= 16;
  } else if (bg >= 24 && bg <= 31) {
    bg -= 24;
  } else if (bg < 0 || bg >= 32) {
    bg = 0;
  }
  const std::string clear = ColourSequence(15, bg, false) + std::string(kEsc) + "[2J";
  const bool ansi = session.bbs.ansiDetected == -1;
  if (CallerOnLine()) PortSendText(ansi ? clear : std::string("\f"));
  if (LocalShown()) {
    LocalConsole& console = Plat().console();
    console.SetCursor(1, 1);
    if (ansi) {
      console.Write(clear + std::string(kCrLf));
    } else {
      console.Clear();
    }
  } else {
    HiddenScreen().Feed(clear);
  }
  DoorStatusLine();
  return bg;
}

void DoorClearToEol(int row, int col, int bg) {
  if (row < 1 || row > kLastDoorRow || col < 1 || col > kLastCol) return;
  PollDoorEvents();
  const std::string erase = ColourSequence(15, bg, false) + std::string(kEsc) + "[0K";
  const std::int16_t keptRow = session.run.cursorRow;
  const std::int16_t keptCol = session.run.cursorCol;
  if (LocalShown()) {
    // No line end after the erase: on the local screen it would scroll the door's rows
    // when the erased row is the last one.
    LocalConsole& console = Plat().console();
    console.SetCursor(row, col);
    console.Write(erase);
  } else {
    HiddenScreen().SetCursor(row, col);
    HiddenScreen().Feed(erase);
  }
  if (CallerOnLine()) {
    DoorWrite("", {.bg = bg, .row = row, .col = col});
    PortSendText(erase);
    // Positioning the caller's cursor for the erase does not move the runtime's cursor.
    session.run.cursorRow = keptRow;
    session.run.cursorCol = keptCol;
  }
  DoorWrite("", {.bg = bg});
  if (LocalShown()) Plat().console().SetCursor(session.run.cursorRow, session.run.cursorCol);
}

// Does not change displayOn itself. The copy has to be taken before the first write made with the
// display off, because taking it replaces whatever the hidden screen held. The scroll region keeps
// scrolling in the copy within the door's rows.
void DoorHideLocalScreen() {
  HiddenScreen() = Plat().console().model();
  HiddenScreen().SetScrollRegion(1, kLastDoorRow);
}

void DoorSaveScreen(ScreenImage& image) {
  const ScreenModel& model = LocalShown() ? Plat().console().model() : HiddenScreen();
  for (int row = 1; row <= ScreenModel::kRows; ++row) {
    for (int col = 1; col <= ScreenModel::kCols; ++col) {
      const Cell cell = model.At(row, col);
      image[static_cast<std::size_t>((row - 1) * ScreenModel::kCols + col - 1)] =
          static_cast<std::uint16_t>(cell.ch | (cell.attr << 8));
    }
  }
}

// Paints the first 23 rows only, although the image holds 25. Neighbouring cells of equal
// attribute are gathered into one run, so a row needs few writes; a run never crosses a row end.
void DoorRestoreScreen(const ScreenImage& image) {
  DoorClearScreen(0);
  // The high byte is the PC attribute: cell 0x1F41 is "A" in colour 15 on background 1. The top
  // bit is blink, so the background has three bits.
  int fg = (image[0] >> 8) & 0x0F;
  int bg = (image[0] >> 12) & 0x07;
  bool blink = false;
  std::string run;
  for (int i = 0; i < kDoorCells; ++i) {
    const std::uint16_t cell = image[static_cast<std::size_t>(i)];
    const int cellFg = (cell >> 8) & 0x0F;
    const int cellBg = (cell >> 12) & 0x07;
    const bool cellBlink = (cell & 0x8000) != 0;
    const std::string glyph(1, RepaintableGlyph(static_cast<std::uint8_t>(cell & 0xFF)));
    if (cellFg == fg && cellBg == bg && cellBlink == blink) {
      run += glyph;
    } else {
      if (!run.empty()) DoorWrite(run, {.fg = fg, .bg = bg, .blink = blink});
      // The cell that changes colour is written at once, and the run restarts empty behind it with
      // the new attribute.
      DoorWrite(glyph, {.fg = cellFg, .bg = cellBg, .blink = cellBlink});
      run.clear();
      fg = cellFg;
      bg = cellBg;
      blink = cellBlink;
    }
    if ((i + 1) % kLastCol == 0) {
      // No line end follows the last row, as it would scroll the picture just painted.
      const bool lastRow = i + 1 == kDoorCells;
      if (!run.empty()) {
        DoorWrite(run, {.fg = fg, .bg = bg, .blink = blink, .newLine = !lastRow});
      } else if (!lastRow) {
        // The run is empty here when the row's last cell changed colour and was already written,
        // so the line end has to be sent by itself.
        DoorNewLine(1);
      }
      run.clear();
    }
  }
}

void DoorDelay(int seconds) {
  if (seconds <= 0) return;
  const std::uint32_t ticks = static_cast<std::uint32_t>(seconds) * kTicksPerSecond;
  const std::uint32_t start = TickCount();
  // The delay ends when the tick count has moved on by `ticks`: the first millisecond of the
  // tick that does it.
  const std::int64_t endMs =
      ((static_cast<std::int64_t>(start) + ticks) * kMsPerTickScaled + kTickScale - 1) / kTickScale;
  const std::int64_t longest = static_cast<std::int64_t>(seconds) * 1000 + 1000;
  while (TickCount() - start < ticks) {
    const std::int64_t left = endMs - Plat().clock().MonotonicMs();
    // One sleep to the end; a hang-up cuts it short and ends the visit at once.
    Plat().WaitForHangUp(static_cast<int>(std::clamp<std::int64_t>(left, 1, longest)));
    if (CallerOnLine() && PortCarrierLost() != 0) RaiseCarrierLoss();
    PollDoorEvents();
  }
}

// The bytes go out as they are, and neither the runtime cursor nor the hidden screen follows them.
// After bytes that move the caller's cursor, the next item must bring its own position.
void DoorSendRemote(const std::string& bytes) {
  PollDoorEvents();
  if (CallerOnLine()) PortSendText(bytes);
}

void DoorSendLocal(const std::string& bytes) {
  PollDoorEvents();
  // With the display off the bytes are dropped and not fed to the hidden screen, since that copy
  // holds what the caller was shown.
  if (LocalShown()) Plat().console().Write(bytes);
}

}  // namespace ct
