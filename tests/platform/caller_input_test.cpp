// SPDX-License-Identifier: MIT
// The caller input pipeline as a whole: raw bytes from the line, the caller's keys out, the same
// however the bytes are split between reads.
#include "platform/caller_input.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/caller_codec.h"
#include "support/fake_platform.h"

namespace ct {
namespace {

// Drives raw line bytes through CallerInput and compares the keys that come out with one shared
// table of cases. KeysOf() goes through a CallerCodecLine over a FakeLine, whose decoded bytes
// Key() then turns into keys, while the Feed() test sends the same raw bytes straight in. Each
// case runs at each split point, so whatever is remembered between bytes has to survive a read
// boundary. The last test checks that Reset() drops that memory.
constexpr CallerCoding kPlain{};
constexpr CallerCoding kTelnet{true, false};
constexpr CallerCoding kUtf8{false, true};
constexpr CallerCoding kBoth{true, true};

struct Case {
  const char* name;
  CallerCoding coding;
  std::string raw;
  std::string keys;
};

// Takes the length explicitly, because a literal converted on its own ends at its first NUL. The
// CR NUL case is four bytes: 1, CR, NUL and 2.
std::string Bytes(const char* s, std::size_t n) {
  return std::string(s, n);
}

const std::string kLongReply = "\x1b[?" + std::string(60, '1') + ";" + std::string(20, '2') + "c";

const Case kCases[] = {
    {"typing and Enter", kPlain, "bet 5\r", "bet 5\r"},
    {"CR LF is one Enter", kPlain, "1\r\n2\r\n", "1\r2\r"},
    {"CR NUL is one Enter", kPlain,
     Bytes("1\r\0"
           "2",
           4),
     "1\r2"},
    {"two Enters stay two", kPlain, "\r\r\n", "\r\r"},
    {"a lone LF is itself", kPlain, "a\nb", "a\nb"},
    {"DEL is Backspace", kPlain, "ab\x7f", "ab\b"},
    {"cursor keys type nothing", kPlain, "\x1b[A1\x1b[D\x1bOB2", "12"},
    {"a late cursor report types nothing", kPlain, "\x1b[24;80R5", "5"},
    {"the keypad's Enter", kPlain, "7\x1bOM", "7\r"},
    {"Esc then Enter", kPlain, "7\x1b\r", "7\r"},
    {"a sequence cut short by Enter", kPlain, "\x1b[12\r", "\r"},
    {"a terminal reply longer than any key", kPlain, kLongReply + "3\r", "3\r"},
    {"a long reply cut short by Enter", kPlain, "\x1b[" + std::string(50, '9') + "\rQ", "\rQ"},
    {"an Esc between CR and LF", kPlain, "\r\x1b[A\n", "\r"},
    {"CP437 bytes as they are", kPlain, "\x82\xff", "\x82\xff"},
    {"telnet negotiation types nothing", kTelnet, "\xff\xfb\x01\xff\xfd\x03Q", "Q"},
    {"a window-size report types nothing", kTelnet,
     Bytes("\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0P", 10), "P"},
    {"IAC IAC is the byte 255", kTelnet, "\xff\xff", "\xff"},
    {"telnet's CR NUL and CR LF", kTelnet,
     Bytes("1\r\0"
           "2\r\n",
           6),
     "1\r2\r"},
    {"UTF-8 to CP437", kUtf8, "\xc3\xa9\xe2\x96\x91", "\x82\xb0"},
    {"no CP437 form, no key", kUtf8,
     "\xe2\x82\xac"
     "a",
     "a"},
    {"a pasted smiley is no Ctrl-A", kUtf8,
     "\xe2\x98\xba"
     "b",
     "b"},
    {"malformed UTF-8 is dropped, what follows kept", kUtf8,
     "\xc3"
     "A\x80\xc0\xaf\xed\xa0\x80"
     "B",
     "AB"},
    {"an escape sequence on a UTF-8 line", kUtf8, "\x1b[1;5A\xc3\xa9\r\n", "\x82\r"},
    {"telnet inside UTF-8", kBoth, "\xc3\xff\xfb\x01\xa9", "\x82"},
    {"255 inside UTF-8 is no character", kBoth, "\xc3\xff\xff\xc3\xa9", "\x82"},
};

// The keys of raw fed at once, then in two reads split at `at` with every key the first read
// gives taken (looked at first, as the door's waits do) before the rest arrives.
std::string KeysOf(const Case& c, std::size_t at) {
  // Line, input and codec are new for each call, so nothing half received leaks from one split
  // into the next.
  test::FakeLine line;
  CallerInput input;
  CallerCodecLine codec(input, line, c.coding);
  std::int16_t status = 0;
  codec.Open(1, LineMode::Fossil, 0, status);
  std::string keys;
  std::int64_t now = 1000;
  for (const std::string& part : {c.raw.substr(0, at), c.raw.substr(at)}) {
    line.pending += part;
    while (codec.InputWaiting()) {
      // A negative result means the byte typed nothing, as inside an escape sequence; it is still
      // consumed.
      const int key = input.Key(static_cast<std::uint8_t>(codec.ReadByte()), now);
      if (key >= 0) keys += static_cast<char>(key);
    }
    // Half the gap keeps a split sequence whole. With the full gap the rest would come through as
    // typed text.
    now += CallerEscapes::kSequenceGapMs / 2;  // the rest comes soon after
  }
  return keys;
}

TEST(CallerInput, EveryCaseGivesItsKeysHoweverItIsSplit) {
  for (const Case& c : kCases) {
    // Both ends are included, where one of the two reads is empty: a three-byte case is split at
    // 0, 1, 2 and 3.
    for (std::size_t at = 0; at <= c.raw.size(); ++at) {
      EXPECT_EQ(KeysOf(c, at), c.keys) << c.name << ", split at " << at;
    }
  }
}

TEST(CallerInput, FeedIsTheWholePipeline) {
  for (const Case& c : kCases) {
    CallerInput input;
    input.Reset(c.coding);
    std::string keys;
    for (const char b : c.raw) {
      // The clock stands still at 1000, so no sequence can run out of time here.
      const int key = input.Feed(static_cast<std::uint8_t>(b), 1000);
      if (key >= 0) keys += static_cast<char>(key);
    }
    EXPECT_EQ(keys, c.keys) << c.name;
  }
}

// Whatever is half received, one reset forgets all of it.
TEST(CallerInput, OneResetForgetsEverything) {
  const std::string halves[] = {"\xff\xfa\x1f\x00", "\xc3", "\x1b[1", "\r",
                                kLongReply.substr(0, 40)};
  for (const std::string& half : halves) {
    CallerInput input;
    input.Reset(kBoth);
    for (const char b : half) input.Feed(static_cast<std::uint8_t>(b), 1000);
    input.Reset(kBoth);
    std::string keys;
    // A CR remembered across the reset would swallow this LF, as in the CR LF cases, so both bytes
    // have to come back.
    for (const char b : std::string("\nA")) {
      const int key = input.Feed(static_cast<std::uint8_t>(b), 1000);
      if (key >= 0) keys += static_cast<char>(key);
    }
    EXPECT_EQ(keys, "\nA") << half.size();
  }
  CallerInput input;
  // After a CR the input must remember to drop an LF or NUL that follows, so it does not count as
  // fresh although the Enter is complete.
  input.Feed('\r', 0);
  EXPECT_FALSE(input.Fresh());
  input.Reset();
  EXPECT_TRUE(input.Fresh());
}

}  // namespace
}  // namespace ct
