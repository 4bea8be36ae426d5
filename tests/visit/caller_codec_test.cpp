// SPDX-License-Identifier: MIT
// The caller codec over a line: telnet taken out, UTF-8 callers in CP437, and whole visits of a
// telnet caller and of a UTF-8 caller.
#include "platform/caller_codec.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "bbs/door_session.h"
#include "door/output.h"
#include "door/remote_caller.h"
#include "door/startup.h"
#include "game/screens.h"
#include "platform/cp437.h"
#include "platform/screen_model.h"
#include "support/fake_platform.h"
#include "support/game_visit.h"

namespace ct {
namespace {

using test::FakeLine;
using test::GameVisit;
using test::Visit;

const std::string kIac = "\xff";
// IAC SB NAWS 0 80 0 24 IAC SE: a window of 80 by 24, and 80 is a "P".
constexpr char kNawsReport[] = "\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0";

std::string Naws() {
  return std::string(kNawsReport, sizeof kNawsReport - 1);
}

// Every byte the door reads now.
std::string ReadAll(SerialLine& line) {
  std::string out;
  for (int b = line.ReadByte(); b >= 0; b = line.ReadByte()) out += static_cast<char>(b);
  return out;
}

struct OpenCodec {
  explicit OpenCodec(CallerCoding coding) : codec(input, inner, coding) {
    std::int16_t status = 0;
    codec.Open(1, LineMode::Fossil, 0, status);
  }
  FakeLine inner;
  CallerInput input;
  CallerCodecLine codec;
};

TEST(CallerCodec, Utf8CallerGetsUtf8AndTheEscapeSequencesUnchanged) {
  OpenCodec c({false, true});
  ASSERT_TRUE(c.codec.Send("\x1b[1;1H\xda\xc4\xbf\r\n\x1b[6n\xdb"));
  EXPECT_EQ(c.inner.received, "\x1b[1;1H\u250c\u2500\u2510\r\n\x1b[6n\u2588");
}

TEST(CallerCodec, Utf8CallerGetsTheGlyphsOfTheControlRangeButNotOfTheControls) {
  const struct {
    std::string sent;
    std::string received;
  } cases[] = {
      {"\x07\x08\x09\n\x0c\r\x1b[0;1;30m", "\x07\x08\x09\n\x0c\r\x1b[0;1;30m"},
      {"\x10$", "\u25ba$"},  // the machine's pointer
      {"\x11\x1e\x1f", "\u25c4\u25b2\u25bc"},
      {"\x01\x02\x03\x04\x05\x06", "\u263a\u263b\u2665\u2666\u2663\u2660"},
      {"\x0b\x0e\x0f\x12\x13\x14\x15\x16\x17",
       "\u2642\u266b\u263c\u2195\u203c\u00b6\u00a7\u25ac\u21a8"},
      {"\x18\x19\x1a\x1c\x1d", "\u2191\u2193\u2192\u221f\u2194"},
      {"\x7f", "\u2302"},
      {std::string("a\0b", 3), "a b"},  // the blank CP437 draws for 0
  };
  for (const auto& c : cases) {
    OpenCodec codec({false, true});
    ASSERT_TRUE(codec.codec.Send(c.sent));
    EXPECT_EQ(codec.inner.received, c.received);
  }
  // A CP437 caller gets the bytes as they are.
  OpenCodec plain({true, false});
  ASSERT_TRUE(plain.codec.Send("\x10\x11\x7f"));
  EXPECT_EQ(plain.inner.received, "\x10\x11\x7f");
}

TEST(CallerCodec, Utf8TypingBecomesCp437EvenWhenSplitAcrossReads) {
  OpenCodec c({false, true});
  c.inner.pending = "a\xc3";  // the first byte of an e with an acute
  EXPECT_EQ(ReadAll(c.codec), "a");
  c.inner.pending = "\xa9\xe2\x82\xac\xe2\x98\xba\xe2\x96\x91\r";  // é € ☺ ░ ENTER
  // No CP437 form for the euro sign; a pasted smiley must not act as Ctrl-A.
  EXPECT_EQ(ReadAll(c.codec), "\x82\xb0\r");
}

TEST(CallerCodec, TelnetCommandsNeverReachTheDoor) {
  OpenCodec c({true, false});
  c.inner.pending = kIac + "\xfb\x01" + Naws();
  EXPECT_FALSE(c.codec.InputWaiting());  // commands alone: nothing to read, all consumed
  EXPECT_TRUE(c.inner.pending.empty());
  EXPECT_EQ(c.codec.ReadByte(), -1);

  c.inner.pending = Naws().substr(0, 4);  // a report cut by a purge...
  c.codec.PurgeInput();
  c.inner.pending = Naws().substr(4) + "Q";  // ...and its rest arriving after it
  EXPECT_TRUE(c.codec.InputWaiting());
  EXPECT_EQ(ReadAll(c.codec), "Q");

  // The peer speaks telnet: a 255 going out is doubled.
  ASSERT_TRUE(c.codec.Send("\xff"));
  EXPECT_EQ(c.inner.received, "\xff\xff");
}

TEST(CallerCodec, TelnetAndUtf8Together) {
  OpenCodec c({true, true});
  c.inner.pending = kIac + "\xfd\x03" + "\xc3" + kIac + kIac;  // a 255 inside UTF-8 is no char
  c.inner.pending += "\xc3\xa9";
  EXPECT_EQ(ReadAll(c.codec), "\x82");
  ASSERT_TRUE(c.codec.Send("\xff"));  // CP437 255 is a no-break space: no 255 byte goes out
  EXPECT_EQ(c.inner.received, "\xc2\xa0");
}

TEST(CallerCodec, PlainCp437LinesAreNotWrapped) {
  // Every byte both ways as it is, a look at the line takes nothing out of it.
  OpenCodec plain({});
  plain.inner.pending = "\xff\xfb\x01\xc3\xa9";
  EXPECT_TRUE(plain.codec.InputWaiting());
  EXPECT_EQ(plain.inner.pending.size(), 5U);
  EXPECT_EQ(ReadAll(plain.codec), "\xff\xfb\x01\xc3\xa9");
  ASSERT_TRUE(plain.codec.Send("\xff\xda"));
  EXPECT_EQ(plain.inner.received, "\xff\xda");
  // A UTF-8 caller's line is wrapped.
  OpenCodec utf8({false, true});
  utf8.inner.pending = "\xc3\xa9";
  EXPECT_EQ(ReadAll(utf8.codec), "\x82");
}

// ---- whole visits --------------------------------------------------------------------

// The fake platform, but the caller's line is a socket: start-up turns the telnet filter on.
class SocketLinePlatform : public Platform {
 public:
  explicit SocketLinePlatform(test::FakePlatform& fake) : fake_(fake) {}
  Clock& clock() override { return fake_.clock(); }
  LocalKeyboard& keyboard() override { return fake_.keyboard(); }
  SerialLine& line() override { return fake_.line(); }
  LocalConsole& console() override { return fake_.console(); }
  void WaitForInput(int ms) override { fake_.WaitForInput(ms); }
  std::optional<std::string> GetEnv(const std::string& name) override { return fake_.GetEnv(name); }
  int RunShell() override { return fake_.RunShell(); }
  bool CallerLineIsSocket() override { return true; }

 private:
  test::FakePlatform& fake_;
};

// A caller run over DOOR.SYS in FOSSIL mode.
std::string CallerRun(Visit& visit) {
  std::string doorSys = "COM1:\r\n38400\r\n8\r\n1\r\n38400\r\nY\r\nN\r\nN\r\nN\r\nJane Caller\r\n";
  for (int line = 11; line <= 52; ++line)
    doorSys += line == 19 ? "60\r\n" : line == 20 ? "GR\r\n" : "\r\n";
  visit.WriteFile("DOOR.SYS", doorSys);
  visit.WriteFile("door.cfg",
                  (visit.dir / "DOOR.SYS").string() + "\r\nTest BBS\r\nSam\r\nSysop\r\n");
  return (visit.dir / "door.cfg").string() + " /FD";
}

bool MenuOnCallerScreen(const Visit& visit) {
  return visit.CallerLine(7).find("M a i n  M e n u") != std::string::npos;
}

TEST(CallerCodecVisit, AWindowSizeReportAtTheMenuTypesNothing) {
  GameVisit v;
  SocketLinePlatform socketLine(v.fake);
  InstallPlatform(&socketLine);
  bool menuBefore = false, menuAfter = false;
  v.Caller(kIac + "\xfb\x1f" + kIac + "\xfb\x18")  // WILL NAWS, WILL TERMINAL-TYPE
      .Caller("\r")
      .Check([&] { menuBefore = MenuOnCallerScreen(v); })
      .Caller(Naws())  // the terminal is resized at the menu: the report says 80 columns, "P"
      .Caller(Naws().substr(0, 5))
      .Caller(Naws().substr(5))
      .Check([&] { menuAfter = MenuOnCallerScreen(v); })
      .Caller("Q")
      .Caller("\r");
  EXPECT_EQ(v.Run(CallerRun(v)), 0);
  EXPECT_EQ(session.startup.callerTelnet, 1);
  EXPECT_TRUE(menuBefore);
  EXPECT_TRUE(menuAfter) << "the report played a game";
  EXPECT_NE(v.fake.lineImpl.received.find("Thank you for playing!"), std::string::npos);
  InstallPlatform(&v.fake);
}

TEST(CallerCodecVisit, AUtf8CallerSeesTheBoxCharacters) {
  GameVisit v;
  v.fake.env["CHERRY_CALLER_UTF8"] = "1";
  std::string titleRow;
  v.Check([&] {
     // The caller's terminal decodes UTF-8: its screen is what the door meant in CP437.
     Utf8ToCp437 terminal;
     ScreenModel screen;
     screen.Feed(terminal.Feed(v.fake.lineImpl.received));
     titleRow = screen.RowText(1);
   })
      .Caller("\r")
      .Caller("Q")
      .Caller("\r");
  EXPECT_EQ(v.Run(CallerRun(v)), 0);
  EXPECT_EQ(session.startup.callerUtf8, 1);
  EXPECT_EQ(session.startup.callerTelnet, 0);
  EXPECT_EQ(titleRow.substr(11, 3), "\xda\xc4\xc4");  // the title's frame: top-left corner, lines
  EXPECT_EQ(titleRow.substr(68, 1), "\xbf");
  // No CP437 byte above 127 reached the caller raw.
  const std::string& sent = v.fake.lineImpl.received;
  EXPECT_EQ(sent.find("\xda"), std::string::npos);
  EXPECT_NE(sent.find("\u250c\u2500\u2500"), std::string::npos);
}

// What a UTF-8 terminal shows of the bytes it gets: controls it does not act on draw
// nothing and take no column; every character is drawn as the CP437 cell it stands for.
ScreenModel Utf8TerminalScreen(const std::string& received) {
  std::string cells;
  for (std::size_t i = 0; i < received.size();) {
    const auto lead = static_cast<std::uint8_t>(received[i]);
    if (lead < 0x80) {
      const bool acts = lead == 0x07 || lead == 0x08 || lead == 0x09 || lead == 0x0A ||
                        lead == 0x0D || lead == 0x1B;
      if (lead >= 0x20 || acts) cells += static_cast<char>(lead);
      ++i;
      continue;
    }
    const std::size_t extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    char32_t cp = lead & (0x3F >> extra);
    for (std::size_t k = 1; k <= extra && i + k < received.size(); ++k) {
      cp = (cp << 6) | (static_cast<std::uint8_t>(received[i + k]) & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    const int b = UnicodeToCp437(cp);
    cells += static_cast<char>(b < 0 ? '?' : b);
  }
  ScreenModel screen;
  screen.Feed(cells);
  return screen;
}

TEST(CallerCodecVisit, AUtf8CallerSeesTheMachinesJackpotRowInPlace) {
  GameVisit v;
  test::StartCallerRun(v);
  session.startup.callerUtf8 = 1;
  session.run.callerInput.Reset();
  v.RunCode([] {
    DoorClearScreen(0);
    DrawMachineScreen();
  });
  const ScreenModel caller = Utf8TerminalScreen(v.fake.lineImpl.received);
  EXPECT_EQ(caller.At(4, 37).ch, 0x10);
  EXPECT_EQ(caller.Text(4, 39, 1), "$");
  for (int col = 1; col <= ScreenModel::kCols; ++col) {
    const Cell want = v.LocalCell(4, col);
    const Cell got = caller.At(4, col);
    EXPECT_EQ(got.ch, want.ch) << "row 4, column " << col;
    EXPECT_EQ(got.fg(), want.fg()) << "row 4, column " << col;
    EXPECT_EQ(got.bg(), want.bg()) << "row 4, column " << col;
  }
  EXPECT_EQ(v.fake.lineImpl.received.find('\x10'), std::string::npos);
  session.startup.callerUtf8 = 0;
  session.run.callerInput.Reset();
}

TEST(CallerCodecVisit, TheCommandLineWordUtf8DoesTheSame) {
  GameVisit v;
  v.Caller("\r").Caller("Q").Caller("\r");
  EXPECT_EQ(v.Run(CallerRun(v) + " utf8"), 0);
  EXPECT_EQ(session.startup.callerUtf8, 1);
  EXPECT_NE(v.fake.lineImpl.received.find("\u250c\u2500\u2500"), std::string::npos);
}

TEST(CallerCodecVisit, Cp437StaysTheDefault) {
  const struct {
    std::optional<std::string> env;
    const char* words;
    int utf8;
  } cases[] = {
      {std::nullopt, "", 0},
      {"1", "", 1},
      {"yes", "", 1},
      {"0", "", 0},
      {"", "", 0},
      {std::nullopt, " UTF8", 1},
      {std::nullopt, " utf8", 1},
      {std::nullopt, " UTF8X", 0},
      {std::nullopt, " /UTF8", 0},
      {"0", " UTF8", 1},
  };
  for (const auto& c : cases) {
    GameVisit v;
    if (c.env) v.fake.env["CHERRY_CALLER_UTF8"] = *c.env;
    session.startup.commandLine = CallerRun(v) + c.words;
    const std::string label = c.env.value_or("(unset)") + " /" + c.words;
    EXPECT_EQ(v.RunCode([] { DoorStartup(); }), -1) << label;
    EXPECT_EQ(session.startup.callerUtf8, c.utf8) << label;
    EXPECT_EQ(session.bbs.useFossil, 1) << label;
  }
}

}  // namespace
}  // namespace ct
