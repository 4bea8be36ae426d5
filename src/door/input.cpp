// SPDX-License-Identifier: MIT
// Door input: the one place the door waits, reading keys from the caller and the sysop.
#include "door/input.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "bbs/bbs.h"
#include "door/output.h"
#include "door/status_bar.h"
#include "door/sysop_keys.h"
#include "door/time_guard.h"
#include "platform/parts.h"
#include "platform/platform.h"

namespace ct {

namespace {

constexpr int kLastCol = 80;
constexpr std::int32_t kSecondsPerDay = 86400;
constexpr std::int32_t kStatusRefreshSecs = 30;
// A pass takes at most this many of the caller's keys before it looks at the clock again.
constexpr int kMostCallerKeysAPass = 4096;
constexpr std::size_t kWrappedLineStore = 20;

constexpr char kBackspace = 8;
constexpr char kEnter = 13;

// The lines that word wrap has moved off the screen line being typed.
struct WrappedLines {
  std::array<std::string, kWrappedLineStore> lines;
  std::size_t count = 0;

  bool Full() const { return count == lines.size(); }
  std::size_t Length() const {
    std::size_t total = 0;
    for (std::size_t i = 0; i < count; ++i) total += lines[i].size();
    return total;
  }
  std::string Joined() const {
    std::string all;
    for (std::size_t i = 0; i < count; ++i) all += lines[i];
    return all;
  }
};

int FirstChar(const std::string& key) {
  return key.empty() ? 0 : static_cast<unsigned char>(key[0]);
}

bool IsChar(const std::string& key, char c) {
  return key.size() == 1 && key[0] == c;
}

bool Printable(const std::string& key) {
  return key.size() == 1 && FirstChar(key) > 31 && FirstChar(key) <= 127;
}

// The local screen's mirrors, held while a block of the caller's keys is taken and brought up
// to date once after it, also when the block ends the visit.
class MirrorsHeld {
 public:
  MirrorsHeld() { Plat().console().HoldMirrors(); }
  ~MirrorsHeld() {
    try {
      Plat().console().ReleaseMirrors();
    } catch (...) {
      // A mirror that fails while the visit ends has nobody to tell.
    }
  }
  MirrorsHeld(const MirrorsHeld&) = delete;
  MirrorsHeld& operator=(const MirrorsHeld&) = delete;
};

std::int32_t SecondsSince(std::int32_t start) {
  std::int32_t elapsed = DoorSecondsOfDay() - start;
  if (elapsed < 0) elapsed += kSecondsPerDay;  // the call's own limit runs on past midnight
  return elapsed;
}

// How long a pass with no key may sleep: to the first millisecond of the second in which the
// next thing falls due (the status refresh on the clock's half minute, the time guard's
// limits, the input's own timeout), so that each falls due at the moment it always has, in
// one sleep. The caller's and the sysop's keys, the monitor and a hang-up end it early.
int SleepBeforeNextDeadline(std::int32_t start, std::int32_t limit, bool timed) {
  const TimeOfDay clock = Plat().clock().Now();
  const std::int32_t now = clock.hour * 3600 + clock.minute * 60 + clock.second;
  std::int32_t next = kStatusRefreshSecs - now % kStatusRefreshSecs;
  next = std::min(next, DoorSecondsToTimeCheck(session.run.lastActivitySecs));
  if (timed) next = std::min(next, std::max(0, limit + 1 - SecondsSince(start)));
  if (next <= 0) return 0;
  // A millisecond past the second's start: a clock that the sleep's own timer runs a hair
  // ahead of still shows the new second then.
  return next * 1000 - std::clamp(clock.millisecond, 0, 999) + 1;
}

// The sysop's next key: first those a held send kept, in order, then the keyboard's.
std::string NextSysopKey() {
  if (session.run.heldSysopKeys.empty()) return Plat().keyboard().ReadKey();
  std::string key = std::move(session.run.heldSysopKeys.front());
  session.run.heldSysopKeys.pop_front();
  return key;
}

// One key from the caller, "" for none.
std::string ReadRemoteKey() {
  if (session.bbs.localMode != 0) return "";
  const int b = PortReadKey();
  if (b == 0) return "";
  // The FOSSIL driver's own use of "*" keeps it from the game.
  if (session.bbs.useFossil != 0 && b == '*') return "";
  return std::string(1, static_cast<char>(b));
}

class LineEditor {
 public:
  LineEditor(int maxLen, int echoFg, int echoBg, int autoReturn, int echo)
      : maxLen_(maxLen), echoFg_(echoFg), echoBg_(echoBg), autoReturn_(autoReturn), echo_(echo) {}

  // The column where typing begins: right after the prompt.
  void Begin() {
    startCol_ = session.run.cursorCol;
    lineStartCol_ = startCol_;
  }

  void Backspace() {
    if (!session.run.lastInput.empty()) {
      session.run.lastInput.pop_back();
      // Without echo nothing was shown, so nothing is rubbed out.
      if (echo_ == 1) RubOut();
    }
    if (session.run.lastInput.empty() && wrapped_.count > 0) ReopenLine();
  }

  // True when the key completes the input.
  bool Type(const std::string& key) {
    session.run.lastActivitySecs = DoorSecondsOfDay();
    const bool fieldFull = maxLen_ > 0 && TypedLength() >= static_cast<std::size_t>(maxLen_);
    // With the wrapped-line store full, a full screen line is the end of the field.
    const bool storeFull = echo_ == 1 && wrapped_.Full() && session.run.cursorCol >= kLastCol;
    if ((fieldFull && autoReturn_ == 0) || storeFull) {
      DoorWrite("", {.fg = echoFg_, .bg = echoBg_, .bell = true});
      return false;
    }
    if (echo_ == 1) DoorWrite(key, {.fg = echoFg_, .bg = echoBg_});
    session.run.lastInput += key;
    if (echo_ == 1 && session.run.cursorCol >= kLastCol && !wrapped_.Full()) Wrap();
    return maxLen_ > 0 && TypedLength() >= static_cast<std::size_t>(maxLen_) && autoReturn_ == 1;
  }

  // True when typing one more printable key would complete the input.
  bool NextKeyCompletes() const {
    return autoReturn_ == 1 && maxLen_ > 0 &&
           TypedLength() + 1 >= static_cast<std::size_t>(maxLen_);
  }

  void Complete() {
    if (session.run.skipInputNewLine == 1) {
      session.run.skipInputNewLine = 0;
    } else {
      DoorNewLine(1);
    }
    if (wrapped_.count > 0) session.run.lastInput = wrapped_.Joined() + session.run.lastInput;
    wrapped_.count = 0;
  }

 private:
  std::size_t TypedLength() const { return session.run.lastInput.size() + wrapped_.Length(); }

  void RubOut() {
    int row = session.run.cursorRow;
    int col = session.run.cursorCol;
    if (session.bbs.displayOn == -1) {
      DoorLocalBackspace(row, col);
    } else {
      // The runtime cursor steps back all the same, or the next echo lands one column off.
      if (col > 1) {
        --col;
      } else if (row > 1) {
        --row;
        col = kLastCol;
      }
    }
    session.run.cursorRow = static_cast<std::int16_t>(row);
    session.run.cursorCol = static_cast<std::int16_t>(col);
    if (session.bbs.localMode == 0) PortSendText("\b \b");
    if (session.bbs.displayOn == -1)
      Plat().console().SetCursor(session.run.cursorRow, session.run.cursorCol);
  }

  void ReopenLine() {
    const bool first = wrapped_.count == 1;
    std::string& line = wrapped_.lines[wrapped_.count - 1];
    session.run.lastInput = line;
    line.clear();
    --wrapped_.count;
    lineStartCol_ = first ? startCol_ : 1;
    const int col = static_cast<int>(session.run.lastInput.size()) + lineStartCol_;
    session.run.cursorCol = static_cast<std::int16_t>(col > kLastCol ? kLastCol : col);
    session.run.cursorRow = static_cast<std::int16_t>(session.run.cursorRow - 1);
    DoorWrite("", {.row = session.run.cursorRow, .col = session.run.cursorCol});
  }

  // Moves the last word of a full line to the start of the next one.
  void Wrap() {
    std::string& text = session.run.lastInput;
    const auto space = text.rfind(' ');
    if (space == std::string::npos) return;  // one long word stays in the last column
    const std::string cut = text.substr(space + 1);
    wrapped_.lines[wrapped_.count++] = text.substr(0, space + 1);
    const int afterSpace = lineStartCol_ + static_cast<int>(space) + 1;
    session.run.cursorCol =
        static_cast<std::int16_t>(afterSpace > kLastCol ? kLastCol : afterSpace);
    const int room = kLastCol - session.run.cursorCol + 1;
    const std::size_t blanks = std::min<std::size_t>(cut.size(), static_cast<std::size_t>(room));
    DoorWrite(std::string(blanks, ' '), {.fg = echoFg_, .bg = echoBg_, .newLine = true});
    DoorWrite(cut, {.fg = echoFg_, .bg = echoBg_});
    text = cut;
    lineStartCol_ = 1;
  }

  int maxLen_, echoFg_, echoBg_, autoReturn_, echo_;
  int startCol_ = 1;
  int lineStartCol_ = 1;
  WrappedLines wrapped_;
};

// The status bar is redrawn once in each refresh second, however many passes that second sees.
void RefreshStatusOnTheSecond(bool& refreshed) {
  if (DoorSecondsOfDay() % kStatusRefreshSecs == 0) {
    if (!refreshed) {
      // The sysop's terminal gets the new bar in one write, not a write a field.
      const MirrorsHeld held;
      DoorStatusLine();
    }
    refreshed = true;
  } else {
    refreshed = false;
  }
}

// Edits the input with the pass's keys, the sysop's and the caller's; true when they end it.
bool ApplyPassKeys(LineEditor& editor, const std::string& local, const std::string& remote) {
  if (IsChar(remote, kBackspace) || IsChar(local, kBackspace)) {
    editor.Backspace();
  } else if (IsChar(remote, kEnter) || IsChar(local, kEnter)) {
    editor.Complete();
    return true;
  } else if ((FirstChar(remote) > 31 || FirstChar(local) > 31) && FirstChar(remote) <= 127 &&
             FirstChar(local) <= 127) {
    // Only a printable key is taken; an extended key on the other side is no text.
    const std::string& key = Printable(local) ? local : remote;
    if (Printable(key) && editor.Type(key)) {
      editor.Complete();
      return true;
    }
  }
  return false;
}

// What else the caller has sent is taken in this pass, key after key as before; the clock, the
// time guard and the sysop's keys are looked at once the block is done. A key that would end
// the input ends the block instead and is carried to the next pass: the sysop's keyboard goes
// first.
void TakeCallerBlock(LineEditor& editor, std::string& carried) {
  const MirrorsHeld held;
  for (int taken = 1; taken < kMostCallerKeysAPass; ++taken) {
    // An echo the line held back may have kept keys of the sysop's: they go first.
    if (!session.run.heldSysopKeys.empty()) break;
    std::string more = ReadRemoteKey();
    if (more.empty()) {
      if (PortBytesWaiting()) continue;
      break;
    }
    if (IsChar(more, kEnter) || (Printable(more) && editor.NextKeyCompletes())) {
      carried = std::move(more);
      break;
    }
    if (IsChar(more, kBackspace)) {
      editor.Backspace();
    } else if (Printable(more)) {
      (void)editor.Type(more);
    }
  }
}

}  // namespace

void DoorInput(const InputOptions& options) {
  const int maxLen = options.maxLen;
  const int timeoutSecs = options.timeoutSecs;
  const int echoFg = options.echoFg;
  const int echoBg = options.echoBg;
  const int autoReturn = options.autoReturn ? 1 : 0;
  const int echo = options.echo ? 1 : 0;
  Plat().console().ShowCursor(true);
  session.run.lastInput.clear();
  const std::int32_t start = DoorSecondsOfDay();
  session.run.lastActivitySecs = start;
  LineEditor editor(maxLen, echoFg, echoBg, autoReturn, echo);

  DoorWrite(options.prompt, {.fg = options.promptFg,
                             .bg = options.promptBg,
                             .row = options.row,
                             .col = options.col,
                             .markup = true});
  editor.Begin();

  bool refreshed = false;
  const std::int32_t limit = std::abs(timeoutSecs);
  // A caller's key a block of keys stopped at because it would end the input: it is taken on
  // the next pass, after the sysop's keyboard has been read.
  std::string carried;
  for (;;) {
    // Every pass is an event point: a local run makes no port call that would be one.
    PollDoorEvents();
    DoorCheckTime(session.run.lastActivitySecs);

    RefreshStatusOnTheSecond(refreshed);

    // No pass asks the line whether the caller is still there: a hang-up wakes the wait, and
    // the read that finds the caller's bytes run out raises it.
    // The sysop's keyboard is read first on every pass, and a key that is no text has the
    // pass to itself: the caller's bytes wait in the line, so a flood can neither go
    // first nor complete the input past a sysop key.
    const std::string local = NextSysopKey();
    const bool sysopPass =
        !local.empty() && !Printable(local) && !IsChar(local, kBackspace) && !IsChar(local, kEnter);
    const std::string remote = sysopPass          ? std::string()
                               : !carried.empty() ? std::exchange(carried, std::string())
                                                  : ReadRemoteKey();

    if (ApplyPassKeys(editor, local, remote)) return;

    // Sysop keys come from the local keyboard alone: nothing the caller sends reaches them.
    if (!local.empty()) {
      session.run.lastActivitySecs = DoorSecondsOfDay();
      DoorKeyCode(local);
      if (DoorSysopKey()) return;
    }

    if (timeoutSecs != 0 && SecondsSince(start) > limit) {
      session.run.lastInput = "-1";
      return;
    }

    // A byte of the caller's that is no key (a NUL, the LF after CR) leaves the line's other
    // bytes waiting: they are taken in a block as keys are, not a pass apiece.
    const bool callerWaiting = remote.empty() && local.empty() && session.bbs.localMode == 0 &&
                               session.run.heldSysopKeys.empty() && PortBytesWaiting();
    if (remote.empty() && local.empty() && session.run.heldSysopKeys.empty() && !callerWaiting) {
      Plat().WaitForInput(SleepBeforeNextDeadline(start, limit, timeoutSecs != 0));
    } else if (local.empty()) {
      TakeCallerBlock(editor, carried);
    }
  }
}

void DoorKeyCode(const std::string& key) {
  const unsigned low = key.empty() ? 0U : static_cast<unsigned char>(key[0]);
  const unsigned high = key.size() < 2 ? 0U : static_cast<unsigned char>(key[1]);
  session.run.keyCode = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

void DoorFlushInput(int which) {
  // The sysop's keys are never dropped: the next DoorInput serves them, typed ahead or not,
  // so that a caller's stream of keys cannot lock the sysop out.
  if (which != 2) PortPurgeInput();
}

void DoorLocalBackspace(int& row, int& col) {
  if (col > 1) {
    --col;
  } else if (row > 1) {
    --row;
    col = kLastCol;
  }
  LocalConsole& local = Plat().console();
  local.PutCell(row, col, ' ', local.model().At(row, col).attr);
  local.SetCursor(row, col);
}

}  // namespace ct
