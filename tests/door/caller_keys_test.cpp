// SPDX-License-Identifier: MIT
// The caller's cursor and function keys at an input: their sequences type nothing, whatever
// is typed around them stays, and none of them is a sysop key.
#include <gtest/gtest.h>

#include <string>

#include "bbs/door_session.h"
#include "door/input.h"
#include "remote_caller.h"
#include "support/visit.h"

namespace ct::test {
namespace {

void ReadBet() {
  DoorInput({.maxLen = 6, .prompt = "Bet: ", .promptFg = 14});
}

TEST(CallerKeys, SequencesTypeNothingInTheField) {
  const struct {
    const char* name;
    std::string bytes;
    const char* typed;
  } cases[] = {
      {"Up before the bet", "\x1b[A5\r", "5"},
      {"Left and Right inside it", "1\x1b[D\x1b[C0\r", "10"},
      {"application-mode cursor keys",
       "\x1bOA\x1bOB"
       "25\r",
       "25"},
      {"F1 in three forms, F8 and F12", "\x1bOP\x1b[11~\x1b[[A\x1b[19~\x1b[24~7\r", "7"},
      {"Home, End, PgUp, Del, Shift-Tab",
       "\x1b[H\x1b[4~\x1b[5~\x1b[3~\x1b[Z"
       "9\r",
       "9"},
      {"a late cursor-position answer", "\x1b[14;1R3\r", "3"},
      {"a late reply longer than any key", "\x1b[?" + std::string(50, '6') + ";1c3\r", "3"},
      {"xterm's modified Up",
       "\x1b[1;5A"
       "4\r",
       "4"},
      {"Alt with a letter",
       "\x1bq"
       "8\r",
       "8"},
      {"Esc then Esc and a key",
       "\x1b\x1b[B"
       "6\r",
       "6"},
      {"keypad Enter ends the input", "42\x1bOM", "42"},
      {"Esc before Enter", "3\x1b\r", "3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Visit v;
    StartCallerRun(v);
    session.run.callerInput.Reset();
    v.Caller(c.bytes);
    EXPECT_EQ(v.RunCode(ReadBet), -1);
    EXPECT_EQ(session.run.lastInput, c.typed);
    EXPECT_EQ(v.CallerLine(1), std::string("Bet: ") + c.typed);
    EXPECT_EQ(v.LocalLine(1), std::string("Bet: ") + c.typed);
  }
}

// The sysop's F8 drops the caller and Alt-H is the sysop's help; from the caller they are
// bytes to drop.
TEST(CallerKeys, TheCallersFunctionKeysAreNeverSysopKeys) {
  Visit v;
  StartCallerRun(v);
  session.run.callerInput.Reset();
  v.Caller(
      "\x1b[19~\x1bOR\x1b[21~\x1bh"
      "2\r");
  EXPECT_EQ(v.RunCode(ReadBet), -1);
  EXPECT_EQ(session.run.lastInput, "2");
  EXPECT_EQ(session.run.carrierLost, 0);
  EXPECT_TRUE(v.fake.lineImpl.open);
}

// An Esc the caller pressed alone: what is typed after a pause is text again.
TEST(CallerKeys, ALoneEscIsOverAfterAPause) {
  Visit v;
  StartCallerRun(v);
  session.run.callerInput.Reset();
  v.Caller("\x1b").Idle(1).Caller("A1\r");
  EXPECT_EQ(v.RunCode(ReadBet), -1);
  EXPECT_EQ(session.run.lastInput, "A1");
}

}  // namespace
}  // namespace ct::test
