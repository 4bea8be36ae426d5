// SPDX-License-Identifier: MIT
// The ANSI byte interpreter's actions: what a sequence carries to the screen.
#include "platform/ansi_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ct {
namespace {

// Steps a fresh AnsiParser through a string of bytes and checks the actions that come out.
// Actions() keeps just the results whose kind is not None, so a test can index completed actions
// instead of bytes. The tests then cover parameter defaults and limits, and what still reaches the
// screen when a sequence is broken off.
std::vector<AnsiAction> Actions(const std::string& bytes) {
  AnsiParser p;
  std::vector<AnsiAction> out;
  for (const char c : bytes) {
    const AnsiAction& a = p.Step(static_cast<std::uint8_t>(c));
    if (a.kind != AnsiActionKind::None) out.push_back(a);
  }
  return out;
}

TEST(AnsiParser, ParametersEmptyMissingAndBounded) {
  auto a = Actions("\x1b[;7H");
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].kind, AnsiActionKind::Csi);
  EXPECT_EQ(a[0].byte, 'H');
  EXPECT_EQ(a[0].count, 2);
  EXPECT_EQ(a[0].Param(0, 1), 1);  // empty: the default
  EXPECT_EQ(a[0].Param(1, 1), 7);
  EXPECT_EQ(a[0].Param(2, 1), 1);  // missing: the default

  a = Actions("\x1b[0A");
  EXPECT_EQ(a[0].Param(0, 1), 0);
  // An explicit 0 stays 0 unless the third argument asks for the default in its place.
  EXPECT_EQ(a[0].Param(0, 1, true), 1);

  a = Actions("\x1b[" + std::string(40, '9') + "m");
  EXPECT_EQ(a[0].Param(0, 0), AnsiAction::kMaxValue);

  std::string many = "\x1b[";
  for (int i = 1; i <= 40; ++i) many += std::to_string(i) + ";";
  a = Actions(many + "m");
  EXPECT_EQ(a[0].count, AnsiAction::kMaxParams);
  // Index 15 holds the sixteenth number, so surplus numbers do not push out the first ones.
  EXPECT_EQ(a[0].Param(15, 0), 16);

  a = Actions("\x1b[?25l");
  EXPECT_EQ(a[0].marker, '?');
  EXPECT_EQ(a[0].Param(0, 0), 25);
}

TEST(AnsiParser, ControlsGlyphsAndBrokenSequences) {
  const auto a = Actions(
      "a\r\x01\x1b[1\n\x1b\x1b[m\x1b"
      "7\xFF");
  // The seven are a, CR, 0x01, LF, ESC[m, ESC 7 and 0xFF; the ESC cut off by ESC[m yields nothing.
  ASSERT_EQ(a.size(), 7u);
  EXPECT_EQ(a[0].kind, AnsiActionKind::Print);
  EXPECT_EQ(a[1].kind, AnsiActionKind::Control);
  EXPECT_EQ(a[2].kind, AnsiActionKind::Print);    // 0x01 is a glyph
  EXPECT_EQ(a[3].kind, AnsiActionKind::Control);  // LF breaks ESC[1 and still acts
  EXPECT_EQ(a[3].byte, '\n');
  EXPECT_EQ(a[4].kind, AnsiActionKind::Csi);
  EXPECT_EQ(a[4].count, 0);
  EXPECT_EQ(a[5].kind, AnsiActionKind::Esc);
  EXPECT_EQ(a[6].kind, AnsiActionKind::Print);
  EXPECT_EQ(a[6].byte, 0xFF);
}

}  // namespace
}  // namespace ct
