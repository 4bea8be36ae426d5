// SPDX-License-Identifier: MIT
// Terminal detection: an answering terminal, a silent one, a caller typing, a local run.
#include "door/terminal_detect.h"

#include <gtest/gtest.h>

#include <string>

#include "bbs/door_session.h"
#include "remote_caller.h"
#include "support/visit.h"

namespace ct::test {
namespace {

const std::string kProbe = "\x1b[6n";

// A terminal that does not answer the probe, while its user types during the wait.
class TypingLine : public FakeLine {
 public:
  bool Send(std::string_view bytes) override {
    const bool sent = FakeLine::Send(bytes);
    if (bytes == kProbe) pending += typed;
    return sent;
  }
  std::string typed;
};

class TypingPlatform : public FakePlatform {
 public:
  TypingPlatform() { typing.answersProbe = false; }
  SerialLine& line() override { return typing; }
  TypingLine typing;
};

double SecondsSpent(Visit& v, std::int64_t since) {
  return static_cast<double>(v.fake.clockImpl.MonotonicMs() - since) / 1000;
}

TEST(DoorDetectTerminal, AnAnsiTerminalIsRecognisedAsSoonAsItAnswers) {
  Visit v;
  StartCallerRun(v, {.ansi = false});
  v.fake.lineImpl.pending = "typed ahead";
  v.fake.lineImpl.received.clear();
  const std::int64_t before = v.fake.clockImpl.MonotonicMs();
  DoorDetectTerminal();
  EXPECT_EQ(session.bbs.ansiDetected, -1);
  EXPECT_EQ(v.fake.lineImpl.received, kProbe);
  EXPECT_EQ(v.fake.lineImpl.pending, "");  // the rest of the answer is not left for the game
  EXPECT_LT(SecondsSpent(v, before), 0.1);
}

TEST(DoorDetectTerminal, AnAnswerInPiecesIsTakenWholeAndTheWaitEndsAtItsBracket) {
  Visit v;
  StartCallerRun(v, {.ansi = false});
  v.fake.lineImpl.answersProbe = false;
  v.fake.lineImpl.received.clear();
  // The terminal answers after 300 ms; the rest of its answer comes 200 ms later.
  v.fake.script.push_back({ScriptStep::Kind::Idle, "", 300, {}});
  v.Caller("\x1b[");
  v.fake.script.push_back({ScriptStep::Kind::Idle, "", 200, {}});
  v.Caller("12;1R");
  v.Caller("A");  // a key typed after the answer
  const std::int64_t before = v.fake.clockImpl.MonotonicMs();
  DoorDetectTerminal();
  EXPECT_EQ(session.bbs.ansiDetected, -1);
  EXPECT_EQ(v.fake.lineImpl.received, kProbe);
  EXPECT_EQ(v.fake.lineImpl.pending, "");  // no piece of the answer reaches the game
  EXPECT_EQ(v.fake.script.size(), 1u);     // nor was the key after it waited for
  EXPECT_GT(SecondsSpent(v, before), 0.45);
  EXPECT_LT(SecondsSpent(v, before), 0.6);
}

TEST(DoorDetectTerminal, ASilentTerminalCostsTwoAttemptsAndKeepsTheDropFilesWord) {
  for (const std::int16_t fromDropFile : {std::int16_t{0}, std::int16_t{-1}}) {
    Visit v;
    StartCallerRun(v, {.ansi = fromDropFile == -1});
    v.fake.lineImpl.answersProbe = false;
    v.fake.lineImpl.received.clear();
    const std::int64_t before = v.fake.clockImpl.MonotonicMs();
    DoorDetectTerminal();
    EXPECT_EQ(session.bbs.ansiDetected, fromDropFile);
    EXPECT_EQ(v.fake.lineImpl.received, kProbe + kProbe);
    EXPECT_GT(SecondsSpent(v, before), 3.7);
    EXPECT_LT(SecondsSpent(v, before), 4.2);
  }
}

TEST(DoorDetectTerminal, KeysTypedDuringTheWaitAreDiscardedAndABracketCounts) {
  for (const char* typed : {"hello", "x[y"}) {
    Visit v;
    TypingPlatform platform;
    InstallPlatform(&platform);
    platform.typing.typed = typed;
    StartCallerRun(v, {.ansi = false});
    DoorDetectTerminal();
    const bool bracket = std::string(typed).find('[') != std::string::npos;
    EXPECT_EQ(session.bbs.ansiDetected, bracket ? -1 : 0) << typed;
    EXPECT_EQ(platform.typing.pending, "") << typed;
    EXPECT_EQ(platform.typing.received, bracket ? kProbe : kProbe + kProbe) << typed;
    InstallPlatform(&v.fake);
  }
}

TEST(DoorDetectTerminal, ALocalRunIsAnsiAtOnce) {
  Visit v;
  session.bbs.localMode = 1;
  const std::int64_t before = v.fake.clockImpl.MonotonicMs();
  DoorDetectTerminal();
  EXPECT_EQ(session.bbs.ansiDetected, -1);
  EXPECT_EQ(v.fake.clockImpl.MonotonicMs(), before);
  EXPECT_EQ(v.fake.lineImpl.received, "");
}

}  // namespace
}  // namespace ct::test
