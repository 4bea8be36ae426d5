// SPDX-License-Identifier: MIT
// What reaches the sysop's own terminal of the CP437 bytes 0x80-0x9F, from a node a monitor
// watches and from a caller on the local mirror: glyphs on a UTF-8 terminal, look-alikes on
// any other, never the C1 controls an 8-bit terminal would act on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "bbs/door_session.h"
#include "door/remote_caller.h"
#include "door/status_bar.h"
#include "monitor/monitor_client.h"
#include "platform/cp437.h"
#include "platform/posix_terminal.h"
#include "platform/screen_model.h"
#include "support/visit.h"

namespace ct::test {
namespace {

// The sysop's terminal under a locale: a PosixTerminal writing into a pipe.
class SysopTerminal {
 public:
  explicit SysopTerminal(const char* locale) {
    const char* was = std::getenv("LC_ALL");
    if (was != nullptr) saved_ = was;
    setenv("LC_ALL", locale, 1);
    EXPECT_EQ(pipe2(fds_, O_NONBLOCK | O_CLOEXEC), 0);
    term_ = std::make_unique<PosixTerminal>(-1, fds_[1], false);
  }
  ~SysopTerminal() {
    term_.reset();
    close(fds_[0]);
    close(fds_[1]);
    if (saved_) {
      setenv("LC_ALL", saved_->c_str(), 1);
    } else {
      unsetenv("LC_ALL");
    }
  }
  SysopTerminal(const SysopTerminal&) = delete;
  SysopTerminal& operator=(const SysopTerminal&) = delete;

  PosixTerminal& term() { return *term_; }
  // Everything written so far.
  std::string Sent() {
    char buf[65536];
    for (ssize_t n = read(fds_[0], buf, sizeof buf); n > 0; n = read(fds_[0], buf, sizeof buf)) {
      sent_.append(buf, static_cast<std::size_t>(n));
    }
    return sent_;
  }
  // The screen this terminal shows, its characters as CP437.
  ScreenModel Screen() {
    ScreenModel screen;
    Utf8ToCp437 decode;
    screen.Feed(term_->Utf8() ? decode.Feed(Sent()) : Sent());
    return screen;
  }

 private:
  int fds_[2] = {-1, -1};
  std::unique_ptr<PosixTerminal> term_;
  std::string sent_;
  std::optional<std::string> saved_;
};

std::string C1Bytes() {
  std::string bytes;
  for (int b = 0x80; b <= 0x9F; ++b) bytes += static_cast<char>(b);
  return bytes;
}

const struct {
  const char* locale;
  bool utf8;
} kLocales[] = {{"C", false}, {"C.UTF-8", true}};

// What the terminal must show for the 32 bytes: themselves, or their look-alikes.
std::string Expected(bool utf8) {
  return utf8 ? C1Bytes() : "CueaaaaceeeiiiAAEaAooouuyOUcLYPf";
}

void ExpectNoC1(const std::string& sent, const char* locale) {
  for (const char c : sent) {
    const auto b = static_cast<std::uint8_t>(c);
    ASSERT_FALSE(b >= 0x80 && b <= 0x9F) << locale << ": a C1 byte " << int{b} << " went out";
  }
}

TEST(SysopTerminal, C1BytesFromAWatchedNode) {
  for (const auto& l : kLocales) {
    SysopTerminal sysop(l.locale);
    ASSERT_EQ(sysop.term().Utf8(), l.utf8) << l.locale;
    NodeScreen screen(sysop.term());
    // The node's frame: its screen's glyphs in UTF-8, as every node sends them.
    screen.Feed("\x1b[5;3H" + Cp437ToUtf8(C1Bytes()) + "!");
    if (!l.utf8) ExpectNoC1(sysop.Sent(), l.locale);
    EXPECT_EQ(sysop.Screen().Text(5, 3, 33), Expected(l.utf8) + "!") << l.locale;
  }
}

TEST(SysopTerminal, C1BytesOfACallersTextOnTheLocalMirror) {
  for (const auto& l : kLocales) {
    for (const std::string& half : {C1Bytes().substr(0, 16), C1Bytes().substr(16)}) {
      Visit v;
      StartCallerRun(v);
      SysopTerminal sysop(l.locale);
      v.fake.console().AddMirror(&sysop.term());
      session.bbs.userName = "Jos" + half;
      v.RunCode([] { DoorStatusLine(); });
      v.fake.console().RemoveMirror(&sysop.term());
      if (!l.utf8) ExpectNoC1(sysop.Sent(), l.locale);
      const std::string want =
          "Jos" + Expected(l.utf8).substr(half[0] == C1Bytes()[0] ? 0 : 16, 16);
      const std::string row = sysop.Screen().RowText(24);
      EXPECT_NE(row.find(want), std::string::npos) << l.locale << ": " << row;
      EXPECT_NE(v.LocalLine(24).find("Jos" + half), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace ct::test
