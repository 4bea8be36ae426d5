// SPDX-License-Identifier: MIT
// The caller's escape sequences byte by byte: every sequence of the key table is swallowed
// whole, and the bytes around it come through.
#include "platform/caller_escapes.h"

#include <gtest/gtest.h>

#include <string>

namespace ct {
namespace {

// What comes through of bytes taken one at a time at nowMs.
std::string Through(CallerEscapes& e, const std::string& bytes, std::int64_t nowMs = 1000) {
  std::string out;
  for (const char c : bytes) {
    const int b = e.Take(static_cast<unsigned char>(c), nowMs);
    if (b >= 0) out += static_cast<char>(b);
  }
  return out;
}

TEST(CallerEscapes, EverySequenceOfTheTableIsSwallowed) {
  const char* sequences[] = {"[A",   "[B",   "[C",   "[D",   "OA",   "OB",  "OC",   "OD",   "[H",
                             "[F",   "OH",   "OF",   "[1~",  "[4~",  "[7~", "[8~",  "[2~",  "[3~",
                             "[5~",  "[6~",  "OP",   "OQ",   "OR",   "OS",  "[11~", "[12~", "[13~",
                             "[14~", "[[A",  "[[B",  "[[C",  "[[D",  "[[E", "[15~", "[17~", "[18~",
                             "[19~", "[20~", "[21~", "[23~", "[24~", "[Z"};
  for (const char* seq : sequences) {
    CallerEscapes e;
    EXPECT_EQ(Through(e, "a\x1b" + std::string(seq) + "b"), "ab") << seq;
    EXPECT_FALSE(e.Pending()) << seq;
  }
}

TEST(CallerEscapes, WhatIsNoSequenceComesThrough) {
  const struct {
    std::string bytes;
    std::string through;
  } cases[] = {
      {"plain text 123", "plain text 123"},
      {"\x1bOM", "\r"},     // the keypad's Enter
      {"\x1b\r", "\r"},     // Esc, then Enter
      {"\x1b\x1b[A", ""},   // Esc, then Up
      {"\x1b[1;2A", ""},    // a modified key the table does not hold
      {"\x1b[?1;2c", ""},   // a terminal's answer
      {"\x1b[12\r", "\r"},  // a sequence cut short by Enter
      {"\x1bx\x1b"
       "5",
       ""},          // Alt keys
      {"[A", "[A"},  // no Esc, no sequence
  };
  for (const auto& c : cases) {
    CallerEscapes e;
    EXPECT_EQ(Through(e, c.bytes), c.through) << c.bytes.substr(1);
  }
}

TEST(CallerEscapes, APausedEscIsOverAndAClockThatWentBackToo) {
  CallerEscapes e;
  EXPECT_EQ(Through(e, "\x1b", 1000), "");
  EXPECT_TRUE(e.Pending());
  EXPECT_EQ(Through(e, "[A", 1000 + CallerEscapes::kSequenceGapMs), "[A");
  EXPECT_EQ(Through(e, "\x1b", 5000), "");
  EXPECT_EQ(Through(e, "x", 10), "x");
  EXPECT_EQ(Through(e, "\x1b[", 7000), "");
  EXPECT_EQ(Through(e, "A", 7000 + CallerEscapes::kSequenceGapMs - 1), "");
  EXPECT_FALSE(e.Pending());
}

// A terminal's reply longer than the key decoder reads is still one sequence: skipped to its
// final byte while its bytes keep within the gap of its Esc.
TEST(CallerEscapes, ALongReplyIsSwallowedToItsFinalByte) {
  const std::string params = std::string(40, '1') + ";" + std::string(40, '2');
  {
    CallerEscapes e;
    EXPECT_EQ(Through(e, "a\x1b[?" + params + "c" + "b"), "ab");
    EXPECT_FALSE(e.Pending());
  }
  {
    CallerEscapes e;  // cut short by Enter: the Enter counts
    EXPECT_EQ(Through(e, "\x1b[" + params + "\rx"), "\rx");
  }
  {
    CallerEscapes e;  // past the gap the rest is the caller's again
    EXPECT_EQ(Through(e, "\x1b[" + params, 1000), "");
    EXPECT_TRUE(e.Pending());
    EXPECT_EQ(Through(e, "12", 1000 + CallerEscapes::kSequenceGapMs), "12");
    EXPECT_FALSE(e.Pending());
  }
}

}  // namespace
}  // namespace ct
