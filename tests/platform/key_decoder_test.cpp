// SPDX-License-Identifier: MIT
// The local keyboard's decoder: terminal byte sequences to the PC key strings the door reads.
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace ct {
namespace {

// Checks how terminal bytes become key strings, where an ordinary key is one byte and an extended
// key is a NUL followed by its scan code, the form Ext() builds. Keys() runs a whole byte string
// through a fresh KeyDecoder, while MatchKey() is tested alone for a single step. The later tests
// hand their own clock values to Feed() and Next(), because the time between bytes decides whether
// they belong together. An empty string from Next() means that no key is ready.
std::string Ext(int scan) {
  return std::string(1, '\0') + static_cast<char>(scan);
}

// Every key the decoder hands out for bytes that all arrived at once.
std::vector<std::string> Keys(const std::string& bytes, std::int64_t laterMs = 1000) {
  KeyDecoder d;
  d.Feed(bytes, 0);
  std::vector<std::string> keys;
  // Drains at the moment of arrival, which leaves a lone Esc or an unfinished sequence waiting.
  for (std::string k = d.Next(0); !k.empty(); k = d.Next(0)) keys.push_back(k);
  // Drains again once the wait is over. The default of 1000 ms is well past the 50 ms at which a
  // lone Esc is settled.
  for (std::string k = d.Next(laterMs); !k.empty(); k = d.Next(laterMs)) keys.push_back(k);
  EXPECT_FALSE(d.Pending()) << bytes;
  return keys;
}

TEST(KeyDecoder, SequencesOfCommonTerminals) {
  struct Case {
    std::string bytes;
    std::string key;
  } cases[] = {
      {"\x1b[A", Ext(0x48)},
      {"\x1b[B", Ext(0x50)},
      {"\x1b[C", Ext(0x4D)},
      {"\x1b[D", Ext(0x4B)},
      {"\x1bOA", Ext(0x48)},
      {"\x1bOB", Ext(0x50)},
      {"\x1bOC", Ext(0x4D)},
      {"\x1bOD", Ext(0x4B)},
      {"\x1b[H", Ext(0x47)},
      {"\x1b[1~", Ext(0x47)},
      {"\x1b[7~", Ext(0x47)},
      {"\x1bOH", Ext(0x47)},
      {"\x1b[F", Ext(0x4F)},
      {"\x1b[4~", Ext(0x4F)},
      {"\x1b[8~", Ext(0x4F)},
      {"\x1bOF", Ext(0x4F)},
      {"\x1b[2~", Ext(0x52)},
      {"\x1b[3~", Ext(0x53)},
      {"\x1b[5~", Ext(0x49)},
      {"\x1b[6~", Ext(0x51)},
      {"\x1bOP", Ext(0x3B)},
      {"\x1bOQ", Ext(0x3C)},
      {"\x1bOR", Ext(0x3D)},
      {"\x1bOS", Ext(0x3E)},
      {"\x1b[11~", Ext(0x3B)},
      {"\x1b[12~", Ext(0x3C)},
      {"\x1b[13~", Ext(0x3D)},
      {"\x1b[14~", Ext(0x3E)},
      {"\x1b[[A", Ext(0x3B)},
      {"\x1b[[B", Ext(0x3C)},
      {"\x1b[[C", Ext(0x3D)},
      {"\x1b[[D", Ext(0x3E)},
      {"\x1b[[E", Ext(0x3F)},
      {"\x1b[15~", Ext(0x3F)},
      {"\x1b[17~", Ext(0x40)},
      {"\x1b[18~", Ext(0x41)},
      {"\x1b[19~", Ext(0x42)},
      {"\x1b[20~", Ext(0x43)},
      {"\x1b[21~", Ext(0x44)},
      {"\x1b[23~", Ext(0x85)},
      {"\x1b[24~", Ext(0x86)},
      {"\x1bx", Ext(0x2D)},
      {"\x1bX", Ext(0x2D)},
      {"\x1bn", Ext(0x31)},
      {"\x1b"
       "a",
       Ext(0x1E)},
      {"\x1bz", Ext(0x2C)},
      {"\x1bq", Ext(0x10)},
      {"\x1bm", Ext(0x32)},
      {"\x1b"
       "1",
       Ext(0x78)},
      {"\x1b"
       "0",
       Ext(0x81)},
      {"\x1b[Z", Ext(0x0F)},
      {"\x1bOM", "\r"},
      {"a", "a"},
      {"Z", "Z"},
      {" ", " "},
      {"\x82", "\x82"},
      {"\r", "\r"},
      {"\n", "\r"},
      {"\r\n", "\r"},
      {"\r", "\r"},
      {std::string("\r\0", 2), "\r"},
      {"\x7f", "\b"},
      {"\b", "\b"},
      {"\t", "\t"},
      {"\x03", "\x03"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> keys = Keys(c.bytes);
    // One key exactly: CR LF or CR NUL must not give a second Enter, nor a sequence leave stray
    // characters behind.
    ASSERT_EQ(keys.size(), 1u) << c.bytes.substr(1);
    EXPECT_EQ(keys[0], c.key) << c.bytes.substr(1);
  }
}

TEST(KeyDecoder, FullAltLetterTable) {
  // Indexed by letter, a to z. The codes follow the place of the key on the keyboard and not the
  // alphabet, so they cannot be computed: n is index 13 and gives 0x31.
  const int scans[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                         0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                         0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  for (int i = 0; i < 26; ++i) {
    const std::string lower = std::string("\x1b") + static_cast<char>('a' + i);
    EXPECT_EQ(Keys(lower), std::vector<std::string>{Ext(scans[i])}) << lower[1];
  }
}

TEST(KeyDecoder, MatchKeyReportsPartialCompleteAndNone) {
  struct Case {
    std::string bytes;
    // Milliseconds waited so far. At 49 a lone Esc is still open, at 50 it is a key.
    std::int64_t elapsed;
    KeyMatch match;
    std::string key;
    // Bytes to take off the front. The x at the end of many cases must stay: ESC[15~x is six
    // bytes, of which five are consumed.
    std::size_t consumed;
  } cases[] = {
      {"\x1b", 0, KeyMatch::Partial, "", 0},
      {"\x1b", 49, KeyMatch::Partial, "", 0},
      {"\x1b", 50, KeyMatch::Complete, "\x1b", 1},  // a lone Esc, decided by the wait
      {"\x1b[", 10, KeyMatch::Partial, "", 0},
      {"\x1b[1", 10, KeyMatch::Partial, "", 0},
      {"\x1b[15", 10, KeyMatch::Partial, "", 0},
      {"\x1b[[", 10, KeyMatch::Partial, "", 0},
      {"\x1bO", 10, KeyMatch::Partial, "", 0},
      {"\x1bO", 80, KeyMatch::Complete, Ext(0x18), 2},  // Alt-O, once nothing follows
      {"\x1b[15~x", 0, KeyMatch::Complete, Ext(0x3F), 5},
      {"\x1b[Ax", 0, KeyMatch::Complete, Ext(0x48), 3},
      {"\x1b\x1b[A", 0, KeyMatch::Complete, "\x1b", 1},
      {"\x1b\r", 0, KeyMatch::Complete, "\x1b", 1},
      {"x\x1b", 0, KeyMatch::None, "x", 1},
      {"\r\nx", 0, KeyMatch::Complete, "\r", 2},
      {"", 0, KeyMatch::None, "", 0},
      // Unknown sequences are consumed whole and hand out no key.
      {"\x1b[1;5Ax", 0, KeyMatch::Complete, "", 6},
      {"\x1b[200~x", 0, KeyMatch::Complete, "", 6},
      {"\x1b[2$x", 0, KeyMatch::Complete, "", 4},  // rxvt Shift-Insert
      {"\x1b[?1;2cx", 0, KeyMatch::Complete, "", 7},
      {"\x1b[[Zx", 0, KeyMatch::Complete, "", 4},
      {"\x1bOjx", 0, KeyMatch::Complete, "", 3},
      {"\x1b[12;3", 10, KeyMatch::Partial, "", 0},
      {"\x1b[12;3", 60, KeyMatch::Complete, "", 6},  // a stalled sequence is not typed
  };
  for (const Case& c : cases) {
    // Junk values show that MatchKey() sets both outputs itself, even when the key is empty or
    // nothing is consumed.
    std::string key = "junk";
    std::size_t consumed = 99;
    const KeyMatch m = MatchKey(c.bytes, c.elapsed, key, consumed);
    EXPECT_EQ(m, c.match) << c.bytes.substr(1) << " at " << c.elapsed;
    // On Partial the outputs are not checked, so the empty key and the 0 in those rows promise
    // nothing.
    if (m != KeyMatch::Partial) {
      EXPECT_EQ(key, c.key) << c.bytes.substr(1);
      EXPECT_EQ(consumed, c.consumed) << c.bytes.substr(1);
    }
  }
}

TEST(KeyDecoder, LoneEscWaitsForTheTimeout) {
  KeyDecoder d;
  d.Feed("\x1b", 1000);
  EXPECT_EQ(d.Next(1000), "");
  EXPECT_EQ(d.Next(1049), "");
  EXPECT_TRUE(d.Pending());
  EXPECT_EQ(d.Next(1050), "\x1b");
  EXPECT_FALSE(d.Pending());
}

TEST(KeyDecoder, SequenceSplitAcrossReadsStillDecodes) {
  KeyDecoder d;
  d.Feed("\x1b[", 1000);
  EXPECT_EQ(d.Next(1005), "");
  d.Feed("2", 1010);
  EXPECT_EQ(d.Next(1010), "");
  // Completes ESC[21~ over three reads 10 ms apart; the q behind it has to remain a key of its
  // own.
  d.Feed("1~q", 1020);
  // Read late: the bytes came close together, so they are still one key.
  EXPECT_EQ(d.Next(1500), Ext(0x44));
  EXPECT_EQ(d.Next(1500), "q");
}

TEST(KeyDecoder, EscThenASlowKeyIsTwoKeys) {
  KeyDecoder d;
  d.Feed("\x1b", 1000);
  // Both bytes are in before the first Next(), so the decoder must go by the 300 ms between their
  // arrivals and not by the time of the call.
  d.Feed("x", 1300);  // typed long after the Esc: not Alt-X
  EXPECT_EQ(d.Next(1300), "\x1b");
  EXPECT_EQ(d.Next(1300), "x");
}

TEST(KeyDecoder, CrLfSplitAcrossReadsIsOneEnter) {
  KeyDecoder d;
  d.Feed("\r", 1000);
  EXPECT_EQ(d.Next(1000), "\r");  // ENTER at once, without waiting for an LF
  d.Feed("\n", 1001);
  // Empty because the LF belongs to the CR already handed out. The decoder has to remember that CR
  // after its buffer is empty.
  EXPECT_EQ(d.Next(1001), "");
  d.Feed("\n", 2000);  // a separate LF is a separate ENTER
  EXPECT_EQ(d.Next(2000), "\r");
  // Three Enters: the first CR, then CR LF as one, then the last LF.
  EXPECT_EQ(Keys("\r\r\n\n"), (std::vector<std::string>{"\r", "\r", "\r"}));
  // A NUL without a CR before it gives no key either.
  EXPECT_EQ(Keys(std::string("a\0b", 3)), (std::vector<std::string>{"a", "b"}));
}

TEST(KeyDecoder, UnknownSequencesNeverReachAField) {
  // ESC[M ends at its M, so the x and d after it are typed keys.
  EXPECT_EQ(Keys("a\x1b[1;5Db\x1b[99~c\x1b[Mxd"),
            (std::vector<std::string>{"a", "b", "c", "x", "d"}));
  EXPECT_EQ(Keys("\x1b[12"), std::vector<std::string>{});  // stalled, then dropped
}

TEST(KeyDecoder, FloodsNeverCrashOrHang) {
  // The fixed seed gives the same flood on each run, so a failure can be repeated.
  std::mt19937 rng(27);
  KeyDecoder d;
  std::int64_t now = 0;
  for (int round = 0; round < 2000; ++round) {
    std::string chunk;
    for (int i = 0; i < 64; ++i) {
      // Every other byte comes from the seven characters that sequences are built of, so many
      // sequences begin, break off and overlap. Random bytes alone would seldom do that.
      chunk += (i % 2 == 0) ? static_cast<char>(rng() & 0xFF) : "\x1b[O;1~A"[rng() % 7];
    }
    d.Feed(chunk, now);
    // The cap keeps a decoder that hands out keys without consuming bytes from looping here
    // forever.
    for (int i = 0; i < 100 && !d.Next(now).empty(); ++i) {
    }
    // 7 ms is less than the 50 ms wait, so a sequence cut off at the end of one chunk can go on in
    // the next.
    now += 7;
  }
  // Each step moves the clock 100 ms, past the wait, so whatever is unfinished gets settled. The
  // limit turns a stuck decoder into a failed check instead of a hang.
  for (int i = 0; i < 100000 && d.Pending(); ++i) d.Next(now += 100);
  EXPECT_FALSE(d.Pending());
  // After the flood an ordinary key must still come through at once, with nothing left over in
  // front of it.
  d.Feed("k", now);
  EXPECT_EQ(d.Next(now), "k");
}

}  // namespace
}  // namespace ct
