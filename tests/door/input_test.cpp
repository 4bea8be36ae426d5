// SPDX-License-Identifier: MIT
// Door input: editing, word wrap and its store, field limits, both keyboards, caller bytes.
#include "door/input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>

#include "bbs/door_session.h"
#include "door/sysop_keys.h"
#include "platform/local_console.h"
#include "platform/screen_model.h"
#include "remote_caller.h"
#include "support/visit.h"

namespace ct::test {
namespace {

// A caller on an open line, the cursor at the top left, nothing sent yet.
void Start(Visit& v, const CallerRun& run = {}) {
  StartCallerRun(v, run);
  // Several tests count bells or backspaces in the received bytes, so whatever the setup sent must
  // be gone first.
  v.fake.lineImpl.received.clear();
}

// A free-text line at the cursor: no limit, echo on in white.
void ReadLine() {
  DoorInput({.promptFg = 14});
}

int CountOf(const std::string& s, char c) {
  return static_cast<int>(std::count(s.begin(), s.end(), c));
}

std::string Repeat(const std::string& s, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += s;
  return all;
}

TEST(DoorInput, BackspaceFromEitherSideEditsTheLine) {
  Visit v;
  Start(v);
  v.Caller("abc\b").Sysop("\b").Caller("xy\r");
  EXPECT_EQ(v.RunCode([] { DoorInput({.maxLen = 20, .prompt = "Bet: ", .promptFg = 14}); }), -1);
  EXPECT_EQ(session.run.lastInput, "axy");
  EXPECT_EQ(v.CallerLine(1), "Bet: axy");
  EXPECT_EQ(v.LocalLine(1), "Bet: axy");
  EXPECT_EQ(v.CallerCell(1, 1).fg(), 14);
  EXPECT_EQ(v.CallerCell(1, 6).fg(), 15);
  EXPECT_EQ(CountOf(v.fake.lineImpl.received, '\b'), 4);  // "\b \b" for each
  EXPECT_EQ(session.run.cursorRow, 2);                    // ENTER ends with a new line
  EXPECT_EQ(session.run.cursorCol, 1);
}

TEST(DoorInput, TheCallersDeleteKeyRubsOutLikeBackspace) {
  Visit v;
  Start(v);
  v.Caller(
      "123\x7f\x7f"
      "4\r");
  EXPECT_EQ(v.RunCode(ReadLine), -1);
  EXPECT_EQ(session.run.lastInput, "14");
  EXPECT_EQ(v.CallerLine(1), "14");
}

TEST(DoorInput, BackspaceOnAnEmptyLineDoesNothing) {
  Visit v;
  Start(v);
  v.Caller("\b\b").Sysop("\b").Caller("\r");
  EXPECT_EQ(v.RunCode(ReadLine), -1);
  EXPECT_EQ(session.run.lastInput, "");
  EXPECT_EQ(v.fake.lineImpl.received.find('\b'), std::string::npos);
}

TEST(DoorInput, WithoutEchoKeysAreCollectedUnseen) {
  Visit v;
  Start(v);
  v.Caller("secrex\bt\r");
  EXPECT_EQ(v.RunCode([] {
    DoorInput(
        {.maxLen = 20, .prompt = "Code: ", .promptFg = 14, .row = 3, .col = 1, .echo = false});
  }),
            -1);
  EXPECT_EQ(session.run.lastInput, "secret");
  EXPECT_EQ(v.CallerLine(3), "Code:");
  EXPECT_EQ(v.LocalLine(3), "Code:");
  EXPECT_EQ(v.fake.lineImpl.received.find('\b'), std::string::npos);
  EXPECT_EQ(session.run.cursorRow, 4);
}

// 14 words after a five-column prompt fill the line to column 75; "wrapping" reaches 80.
const std::string kFullLine = Repeat("word ", 14);

TEST(DoorInput, LongLinesWrapAtTheLastBlank) {
  Visit v;
  Start(v);
  v.Caller(kFullLine + "wrapping on\r");
  EXPECT_EQ(v.RunCode([] { DoorInput({.prompt = "Say: ", .promptFg = 14}); }), -1);
  EXPECT_EQ(session.run.lastInput, kFullLine + "wrapping on");
  for (const ScreenModel* screen : {&v.callerScreen(), &v.localScreen()}) {
    EXPECT_EQ(screen->RowText(1), "Say: " + kFullLine + std::string(5, ' '));
    EXPECT_EQ(screen->RowText(2).substr(0, 12), "wrapping on ");
  }
  EXPECT_EQ(session.run.cursorRow, 3);
}

TEST(DoorInput, BackspacePastTheStartReopensTheWrappedLine) {
  Visit v;
  Start(v);
  // Erasing the last character of the continuation line reopens the line above at once.
  v.Caller(kFullLine + "wrap" + std::string(4, '\b') + "X\r");
  EXPECT_EQ(v.RunCode([] { DoorInput({.prompt = "Say: ", .promptFg = 14}); }), -1);
  EXPECT_EQ(session.run.lastInput, kFullLine + "X");
  // The typing goes on right after the reopened line's text, past the prompt.
  EXPECT_EQ(v.CallerLine(1), "Say: " + kFullLine + "X");
  EXPECT_EQ(v.LocalLine(1), "Say: " + kFullLine + "X");
  EXPECT_EQ(v.CallerLine(2), "");
}

TEST(DoorInput, TheWrappedLineStoreIsNeverOverrun) {
  Visit v;
  Start(v);
  // Each line wraps after seven words (70 columns): after 20 stored lines the last one
  // fills to column 79 and every further key is refused with the bell.
  const std::string typed = Repeat("abcdefghi ", 300);
  v.Caller(typed + "\r");
  EXPECT_EQ(v.RunCode(ReadLine), -1);
  const std::size_t kept = 20 * 70 + 79;
  EXPECT_EQ(session.run.lastInput, typed.substr(0, kept));
  EXPECT_EQ(CountOf(v.fake.lineImpl.received, '\a'), static_cast<int>(typed.size() - kept));
  EXPECT_EQ(v.CallerLine(21), typed.substr(20 * 70, 79));
  EXPECT_EQ(v.CallerLine(20), typed.substr(19 * 70, 69));
}

TEST(DoorInput, FieldLimitsAndAutoReturn) {
  {
    // The eleventh key rings the bell and is not taken; ENTER returns ten characters.
    Visit v;
    Start(v);
    v.Caller("12345678901\r");
    EXPECT_EQ(v.RunCode([] { DoorInput({.maxLen = 10, .promptFg = 13, .row = 17, .col = 45}); }),
              -1);
    EXPECT_EQ(session.run.lastInput, "1234567890");
    EXPECT_EQ(CountOf(v.fake.lineImpl.received, '\a'), 1);
    EXPECT_EQ(v.CallerLine(17), std::string(44, ' ') + "1234567890");
  }
  {
    // One key with autoReturn: returns at once, with a new line.
    Visit v;
    Start(v);
    v.Caller("yz");
    EXPECT_EQ(v.RunCode([] {
      DoorInput(
          {.maxLen = 1, .echoFg = 10, .autoReturn = true, .promptFg = 11, .row = 5, .col = 1});
    }),
              -1);
    EXPECT_EQ(session.run.lastInput, "y");
    EXPECT_EQ(session.run.cursorRow, 6);
    EXPECT_EQ(v.fake.lineImpl.pending, "z");
  }
  {
    // ENTER alone returns nothing; a prompt that asked for no new line gets none.
    Visit v;
    Start(v);
    session.run.skipInputNewLine = 1;
    v.Caller("\r");
    EXPECT_EQ(v.RunCode([] {
      DoorInput(
          {.maxLen = 1, .echoFg = 10, .autoReturn = true, .promptFg = 11, .row = 5, .col = 1});
    }),
              -1);
    EXPECT_EQ(session.run.lastInput, "");
    EXPECT_EQ(session.run.cursorRow, 5);
    EXPECT_EQ(session.run.skipInputNewLine, 0);
  }
}

TEST(DoorInput, TheLocalKeyWinsAPassWithKeysFromBothSides) {
  Visit v;
  Start(v);
  v.fake.lineImpl.pending = "r";
  v.fake.keyboardImpl.keys = {"l"};
  v.Caller("\r");
  EXPECT_EQ(v.RunCode(ReadLine), -1);
  EXPECT_EQ(session.run.lastInput, "l");
}

TEST(DoorInput, AStarIsTheFossilDriversOwn) {
  for (int fossil : {1, 0}) {
    Visit v;
    Start(v, {.fossil = fossil});
    v.Caller("5*0\r");
    EXPECT_EQ(v.RunCode(ReadLine), -1);
    EXPECT_EQ(session.run.lastInput, fossil ? "50" : "5*0");
  }
}

TEST(DoorInput, CrLfAndCrNulAreOneEnter) {
  Visit v;
  Start(v);
  v.fake.lineImpl.pending = std::string("ab\r\ncd\r\0ef\r", 11);
  std::string answers;
  EXPECT_EQ(v.RunCode([&] {
    for (int i = 0; i < 3; ++i) {
      ReadLine();
      answers += session.run.lastInput + "|";
    }
  }),
            -1);
  EXPECT_EQ(answers, "ab|cd|ef|");
  EXPECT_EQ(v.fake.lineImpl.pending, "");
  EXPECT_EQ(v.CallerLine(1), "ab");
  EXPECT_EQ(v.CallerLine(2), "cd");
  EXPECT_EQ(v.CallerLine(3), "ef");

  // The LF of a pair split between two reads is still dropped; a lone LF is no key.
  v.Caller("x\r").Caller("\ny\nz\r");
  answers.clear();
  EXPECT_EQ(v.RunCode([&] {
    for (int i = 0; i < 2; ++i) {
      ReadLine();
      answers += session.run.lastInput + "|";
    }
  }),
            -1);
  EXPECT_EQ(answers, "x|yz|");
}

TEST(DoorInput, OwnTimeLimitRunsOutWhateverIsTyped) {
  // Also when the clock passes midnight during the wait.
  for (const int startHour : {10, 23}) {
    Visit v;
    v.fake.clockImpl.Set({1996, 3, 17}, startHour, startHour == 23 ? 59 : 0, 50);
    Start(v);
    const std::int64_t base = v.fake.clockImpl.MonotonicMs();
    v.Caller("1").Idle(20).Caller("2").Idle(20);
    EXPECT_EQ(v.RunCode([] { DoorInput({.maxLen = 10, .timeoutSecs = 30, .promptFg = 14}); }), -1);
    EXPECT_EQ(session.run.lastInput, "-1") << startHour;
    const std::int64_t spent = v.fake.clockImpl.MonotonicMs() - base;
    EXPECT_GT(spent, 30000) << startHour;
    EXPECT_LE(spent, 32000) << startHour;
    EXPECT_EQ(session.run.cursorRow, 1);  // no new line
  }
}

// A sysop's terminal watching the local screen: what it was sent, as it would show it.
class WatchingTerminal : public TerminalSink {
 public:
  void Write(std::string_view bytes) override {
    ++writes;
    screen.Feed(bytes);
  }
  bool Utf8() const override { return false; }
  int writes = 0;
  ScreenModel screen;
};

TEST(DoorInput, AWatchingTerminalGetsABurstOfKeysInOneUpdate) {
  Visit v;
  v.fake.clockImpl.Set({1996, 3, 17}, 10, 0, 5);  // no status refresh during the input
  Start(v);
  WatchingTerminal watcher;
  Plat().console().AddMirror(&watcher);
  v.Caller("The quick brown fox jumps\r");
  const int before = watcher.writes;
  EXPECT_EQ(v.RunCode(ReadLine), -1);
  EXPECT_EQ(session.run.lastInput, "The quick brown fox jumps");
  // The first key of the pass, the rest of the block, the new line at the end.
  EXPECT_LE(watcher.writes - before, 3);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(watcher.screen.RowText(row), v.localScreen().RowText(row)) << "row " << row;
  }
  Plat().console().RemoveMirror(&watcher);
}

TEST(DoorInput, AnIdlePromptSleepsUntilSomethingFallsDue) {
  Visit v;
  Start(v);  // 10:00:00: the next thing due is the status refresh at 10:00:30
  v.Idle(25).Caller("\r");
  const int before = v.fake.waits;
  EXPECT_EQ(v.RunCode(ReadLine), -1);
  EXPECT_LE(v.fake.waits - before, 3);
}

TEST(DoorInput, StatusBarIsRefreshedEveryThirtySeconds) {
  Visit v;
  Start(v);
  session.bbs.nodeNumber = 1;
  const std::int64_t base = v.fake.clockImpl.MonotonicMs();
  std::string at62;
  IdleUntil(v, base, 62);
  v.Check([&] { at62 = v.LocalRow(25).substr(74, 5); });
  v.Caller("\r");
  EXPECT_EQ(v.RunCode(ReadLine), -1);
  EXPECT_EQ(at62, "10:01");
}

TEST(DoorInput, ExtendedLocalKeysNeverBecomeText) {
  Visit v;
  Start(v);
  v.Sysop(std::string("\0;", 2)).Sysop(std::string("\0\x85", 2)).Sysop("\x1b").Sysop("\t");
  v.Caller("ok\r");
  EXPECT_EQ(v.RunCode(ReadLine), -1);
  EXPECT_EQ(session.run.lastInput, "ok");
}

// One key press and its effect. The drop file kind belongs to the case because the Alt keys act
// for the PCBoard kinds and do nothing for DOOR.SYS.
struct SysopKeyCase {
  const char* what;
  std::string key;
  DropFileKind kind;
  // Runs after the input has ended, while the Visit still exists, so it can look at both the
  // session and the screens.
  std::function<void(const Visit&)> check;
};

TEST(DoorSysopKey, EachKeyFromTheLocalKeyboard) {
  const SysopKeyCase cases[] = {
      {"Up gives time", std::string("\0H", 2), DropFileKind::DoorSys,
       [](const Visit&) { EXPECT_EQ(session.bbs.timeAdjust, -5); }},
      {"Down takes time", std::string("\0P", 2), DropFileKind::DoorSys,
       [](const Visit&) { EXPECT_EQ(session.bbs.timeAdjust, 5); }},
      {"Right raises the level", std::string("\0M", 2), DropFileKind::DoorSys,
       [](const Visit& v) {
         EXPECT_EQ(session.bbs.securityLevel, 21);
         EXPECT_EQ(v.localScreen().Text(25, 15, 9), "Sec(0)=21");
       }},
      {"Left lowers the level", std::string("\0K", 2), DropFileKind::DoorSys,
       [](const Visit&) { EXPECT_EQ(session.bbs.securityLevel, 19); }},
      {"Home shows the help", std::string("\0G", 2), DropFileKind::DoorSys,
       [](const Visit& v) {
         EXPECT_EQ(session.run.statusHelpShown, 1);
         EXPECT_NE(v.LocalRow(24).find("= Add Time"), std::string::npos);
       }},
      {"F3 printer", std::string("\0=", 2), DropFileKind::DoorSys,
       [](const Visit& v) {
         EXPECT_EQ(session.bbs.printerOn, -1);
         EXPECT_EQ(session.run.statusHelpShown, 1);
         EXPECT_EQ(v.localScreen().Text(25, 6, 8), "Print[Y]");
       }},
      {"F4 page bell", std::string("\0>", 2), DropFileKind::DoorSys,
       [](const Visit& v) {
         EXPECT_EQ(session.bbs.pageBellOn, -1);
         EXPECT_EQ(v.localScreen().Text(25, 19, 7), "Page[Y]");
       }},
      {"F7 caller alarm", std::string("\0A", 2), DropFileKind::DoorSys,
       [](const Visit& v) {
         EXPECT_EQ(session.bbs.callerAlarmOn, -1);
         EXPECT_EQ(v.localScreen().Text(25, 41, 8), "Alarm[Y]");
       }},
      {"F9 local display off", std::string("\0C", 2), DropFileKind::DoorSys,
       [](const Visit& v) {
         EXPECT_EQ(session.bbs.displayOn, 0);
         EXPECT_EQ(v.LocalLine(24), "");
         EXPECT_EQ(v.localScreen().ScrollBottom(), 25);
       }},
      {"Alt-X for PCBoard", std::string("\0-", 2), DropFileKind::PcboardSys,
       [](const Visit& v) {
         EXPECT_EQ(session.bbs.sysopFlagText, "X");
         EXPECT_EQ(v.LocalCell(24, 74).ch, 'X');
       }},
      {"Alt-N for PCBoard", std::string("\0\x31", 2), DropFileKind::UsersSys,
       [](const Visit&) { EXPECT_EQ(session.bbs.sysopFlagText, "N"); }},
      {"Alt-X elsewhere", std::string("\0-", 2), DropFileKind::DoorSys,
       [](const Visit&) { EXPECT_EQ(session.bbs.sysopFlagText, ""); }},
      {"Esc outside a chat", "\x1b", DropFileKind::DoorSys,
       [](const Visit&) { EXPECT_EQ(session.run.lastInput, "ok"); }},
  };
  for (const SysopKeyCase& c : cases) {
    Visit v;
    Start(v, {.kind = c.kind});
    session.bbs.nodeNumber = 1;
    v.Sysop(c.key).Caller("ok\r");
    EXPECT_EQ(v.RunCode(ReadLine), -1) << c.what;
    EXPECT_EQ(session.run.lastInput, "ok") << c.what;
    c.check(v);
  }
}

TEST(DoorSysopKey, F9TwiceBringsTheLocalScreenBackAndF8DumpsTheCaller) {
  {
    Visit v;
    Start(v);
    session.bbs.nodeNumber = 1;
    v.Sysop(std::string("\0C", 2)).Sysop(std::string("\0C", 2)).Caller("ok\r");
    EXPECT_EQ(v.RunCode(ReadLine), -1);
    EXPECT_EQ(session.bbs.displayOn, -1);
    EXPECT_EQ(v.localScreen().ScrollBottom(), 23);
    EXPECT_EQ(v.LocalRow(24).substr(0, 2), "1 ");
    EXPECT_EQ(v.LocalLine(1), "ok");  // the door area fills again with the next writes
  }
  {
    Visit v;
    Start(v);
    v.Sysop(std::string("\0B", 2)).Caller("never\r");
    EXPECT_EQ(v.RunCode(ReadLine), 0);
    EXPECT_GT(RowWith(v.callerScreen(), "Thank you for using Cherrytumbler"), 0);
    EXPECT_FALSE(v.fake.lineImpl.open);
  }
}

TEST(DoorSysopKey, CallerBytesOfAnyValueAreNeverSysopKeys) {
  Visit v;
  Start(v, {.kind = DropFileKind::PcboardSys});
  std::mt19937 random(1996);
  std::string flood;
  // The sysop keys' own codes, a cursor key, telnet negotiation, then noise of every value.
  flood += std::string("\0H\0P\0M\0K\0G\0=\0>\0?\0A\0B\0C\0D\0-\0\x31\x1b", 29);
  flood += "\x1b[A\xff\xfb\x01\xff\xfd\x03";
  for (int i = 0; i < 20000; ++i) flood += static_cast<char>(random() & 0xFF);
  flood += "\r";
  v.fake.lineImpl.pending = flood;
  std::string texts;
  EXPECT_EQ(v.RunCode([&] {
    while (!v.fake.lineImpl.pending.empty()) {
      ReadLine();
      texts += session.run.lastInput;
    }
  }),
            -1);
  for (const char c : texts) {
    const auto u = static_cast<unsigned char>(c);
    ASSERT_TRUE(u >= 32 && u <= 127) << int(u);
  }
  EXPECT_EQ(session.bbs.timeAdjust, 0);
  EXPECT_EQ(session.bbs.securityLevel, 20);
  EXPECT_EQ(session.bbs.printerOn, 0);
  EXPECT_EQ(session.bbs.pageBellOn, 0);
  EXPECT_EQ(session.bbs.callerAlarmOn, 0);
  EXPECT_EQ(session.bbs.displayOn, -1);
  EXPECT_EQ(session.bbs.sysopFlagText, "");
  EXPECT_EQ(session.run.chatActive, 0);
  EXPECT_EQ(session.run.statusHelpShown, 0);
  EXPECT_EQ(v.fake.shells, 0);
  EXPECT_TRUE(v.fake.lineImpl.open);
}

// A caller who sends spaces without pause at a one-key prompt (the menu reads again on any
// other key): the sysop's key is served at once, not lost to a caller byte of the same pass.
TEST(DoorSysopKey, AFloodingCallerNeverStarvesTheSysop) {
  constexpr int kFlood = 5000;
  const struct {
    const char* name;
    std::string key;
    int status;  // of the run: 0 the caller was dumped, -1 the flood was read to its end
    std::function<void(const Visit&)> expect;
  } cases[] = {
      {"F8 dumps the caller", std::string("\0B", 2), 0,
       [](const Visit& v) {
         EXPECT_GT(RowWith(v.callerScreen(), "Thank you for using Cherrytumbler"), 0);
         EXPECT_GT(v.fake.lineImpl.pending.size(), kFlood - 10u);
       }},
      {"Up gives time", kUpKey, -1, [](const Visit&) { EXPECT_EQ(session.bbs.timeAdjust, -5); }},
      {"F9 turns the local display off", std::string("\0C", 2), -1,
       [](const Visit&) { EXPECT_EQ(session.bbs.displayOn, 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Visit v;
    Start(v);
    v.fake.lineImpl.pending = std::string(kFlood, ' ');
    v.fake.keyboardImpl.keys = {c.key};
    EXPECT_EQ(v.RunCode([] {
      for (int i = 0; i < kFlood; ++i) {
        DoorInput({.maxLen = 1,
                   .echoFg = 9,
                   .echoBg = 7,
                   .autoReturn = true,
                   .promptFg = 13,
                   .row = 17,
                   .col = 51});
        ASSERT_EQ(session.run.lastInput, " ");
      }
    }),
              c.status);
    c.expect(v);
  }
}

TEST(DoorKeyCode, FirstCharacterLowSecondHigh) {
  const struct {
    std::string key;
    std::uint16_t code;
  } cases[] = {{"", 0},
               {"a", 'a'},
               {"\r", 13},
               {"\x1b", 27},
               {std::string("\0H", 2), 0x4800},
               {std::string("\0D", 2), 0x4400},
               {std::string("\0\x85", 2), 0x8500}};
  Visit v;
  for (const auto& c : cases) {
    DoorKeyCode(c.key);
    EXPECT_EQ(static_cast<std::uint16_t>(session.run.keyCode), c.code);
  }
}

// An idle caller's input sleeps once for each thing that falls due (the status refresh on the
// clock's half minutes, each reopen of the line in its refresh window), not in steps through
// the second before it, wherever in its second the clock starts.
TEST(DoorInputWaits, AnIdleCallerIsWokenOnceADeadline) {
  for (const int startMs : {0, 250, 999}) {
    SCOPED_TRACE(startMs);
    Visit v;
    Start(v);
    v.fake.clockImpl.Advance(startMs);
    const int closesBefore = v.fake.lineImpl.closes;
    v.Idle(100).Enter();
    const int waitsBefore = v.fake.waits;
    EXPECT_EQ(v.RunCode([] { DoorInput({.maxLen = 10, .prompt = "Bet: "}); }), -1);
    EXPECT_EQ(session.run.lastInput, "");
    const int waits = v.fake.waits - waitsBefore;
    const int reopens = v.fake.lineImpl.closes - closesBefore;
    EXPECT_GT(reopens, 0) << "the idle spell never reached the refresh window";
    const int halfMinutes = 100 / 30 + 1;  // of the clock, in 100 s: at most
    EXPECT_LE(waits, 2 * (halfMinutes + reopens) + 1) << waits << " waits";
  }
}

// The caller's typed-ahead keys go; the sysop's keys are never dropped, whichever is asked.
TEST(DoorFlushInput, DropsTheCallersLineAndKeepsTheSysopsKeys) {
  const struct {
    int which;
    bool lineKept, keysKept;
  } cases[] = {{1, false, true}, {2, true, true}, {0, false, true}, {3, false, true}};
  for (const auto& c : cases) {
    Visit v;
    Start(v);
    v.fake.lineImpl.pending = "abc";
    v.fake.keyboardImpl.keys = {"x", "y"};
    DoorFlushInput(c.which);
    EXPECT_EQ(!v.fake.lineImpl.pending.empty(), c.lineKept) << c.which;
    EXPECT_EQ(!v.fake.keyboardImpl.keys.empty(), c.keysKept) << c.which;
  }
}

TEST(DoorLocalBackspace, StepsBackOverRowEnds) {
  Visit v;
  Start(v);
  // Row 4 is filled to its last column and row 5 to column 10, so each blank left by a step shows.
  // The second cursor sequence sets the position outright, wherever the cursor stands after the
  // 80th character.
  v.fake.consoleImpl.Write("\x1b[4;1H" + std::string(80, '#') + "\x1b[5;1H##########");
  const struct {
    int row, col, toRow, toCol;
  } cases[] = {{5, 10, 5, 9}, {5, 1, 4, 80}, {1, 1, 1, 1}};
  for (const auto& c : cases) {
    int row = c.row, col = c.col;
    // Row and column are changed in place. From column 1 the step goes to column 80 of the row
    // above; at the top left there is nowhere to go, and the position stays.
    DoorLocalBackspace(row, col);
    EXPECT_EQ(row, c.toRow);
    EXPECT_EQ(col, c.toCol);
    EXPECT_EQ(v.LocalCell(row, col).ch, ' ');
    EXPECT_EQ(v.localScreen().CursorRow(), row);
    EXPECT_EQ(v.localScreen().CursorCol(), col);
  }
  // The blank is in column 9, the cell stepped onto, while the # in column 10, where the step
  // began, is still there.
  EXPECT_EQ(v.LocalLine(5), "######## #");
  EXPECT_EQ(v.LocalLine(4), std::string(79, '#'));
}

}  // namespace
}  // namespace ct::test
