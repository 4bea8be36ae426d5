// SPDX-License-Identifier: MIT
// The reel draw: the shuffle's odds over every sequence, the re-seed, and the window shown.
#include <gtest/gtest.h>

#include <array>

#include "game/game_fixture.h"
#include "game/machine.h"
#include "game/payout.h"

namespace ct {
namespace {

using test::GameVisit;
using test::Visit;

TEST(DrawReel, EveryShuffleSequenceCountsAsTheOddsSay) {
  GameVisit visit;
  test::LocalSession(visit);
  session.bbs.displayOn = 0;  // nothing to look at: 46,656 draws
  std::array<int, 7> counts{};
  visit.RunCode([&] {
    GameState game;
    int sequence = 0, step = 0;
    // Reads sequence as a six-digit number in base 6 and hands out one digit per call, lowest
    // first, each placed in the middle of its sixth of the range. Sequence 8 has the digits 2 and
    // 1, so it gives 2.5/6, 1.5/6 and then 0.5/6 four times. The step wraps after six calls, so a
    // DrawReel must take exactly six values or the sequences would run into one another.
    SetReelUniformSource([&] {
      int digit = sequence;
      for (int k = 0; k < step; ++k) digit /= 6;
      step = (step + 1) % 6;
      return (digit % 6 + 0.5) / 6;
    });
    for (sequence = 0; sequence < 46656; ++sequence)
      ++counts[static_cast<std::size_t>(DrawReel(game, 7, 20))];
    // The source refers to locals of this block, so it is taken out before they go.
    SetReelUniformSource(nullptr);
  });
  // 46,656 is 6 to the sixth, so the counts are exact and add up to it. Equal odds would give
  // 7,776 to each symbol.
  EXPECT_EQ(counts[1], 7776);
  EXPECT_EQ(counts[2], 9605);
  EXPECT_EQ(counts[3], 8525);
  EXPECT_EQ(counts[4], 7625);
  EXPECT_EQ(counts[5], 6875);
  EXPECT_EQ(counts[6], 6250);
}

TEST(DrawReel, TheWindowEndsShowingTheDrawnSymbolInItsColour) {
  GameVisit visit;
  test::LocalSession(visit);
  visit.RunCode([&] {
    GameState game;
    for (int want = 1; want <= 6; ++want) {
      // One forced digit for each of the five columns below: want 3 installs "33333".
      test::ForcedReels forced({std::string(5, static_cast<char>('0' + want))});
      forced.Install();
      for (int col : {20, 29, 38, 47, 56}) {
        EXPECT_EQ(DrawReel(game, 10, col), want);
        const Symbol& s = SymbolOf(want);
        EXPECT_EQ(visit.localScreen().Text(10, col, 6), s.window);
        for (int k = 0; k < 6; ++k) {
          EXPECT_EQ(visit.LocalCell(10, col + k).fg(), s.colour);
          EXPECT_EQ(visit.LocalCell(10, col + k).bg(), 0);
        }
      }
    }
  });
}

TEST(DrawReel, ReseedReplacesTheHighHalfAndKeepsTheLowHalf) {
  GameVisit visit;
  test::LocalSession(visit);
  visit.RunCode([&] {
    GameState game;
    SetReelUniformSource([] { return 0.5; });  // the generator itself is not stepped
    SeedReelGenerator(0x0123456789ABCDEFULL);
    DrawReel(game, 7, 20);
    const std::uint64_t first = ReelGeneratorState();
    EXPECT_EQ(first & 0xFFFFFFFFULL, 0x89ABCDEFULL);
    visit.fake.clockImpl.Advance(1000);
    DrawReel(game, 7, 29);
    const std::uint64_t second = ReelGeneratorState();
    EXPECT_EQ(second & 0xFFFFFFFFULL, 0x89ABCDEFULL);
    EXPECT_NE(second >> 32, first >> 32);
    SetReelUniformSource(nullptr);

    // Re-seeded within one tick, reels still draw independently: the low half moves on.
    SeedReelGenerator(42);
    // The fixed source is gone by now, so these draws step the generator itself.
    std::array<int, 7> counts{};
    for (int i = 0; i < 60; ++i) ++counts[static_cast<std::size_t>(DrawReel(game, 7, 20))];
    for (int s = 1; s <= 6; ++s) EXPECT_GT(counts[static_cast<std::size_t>(s)], 0) << s;
  });
}

}  // namespace
}  // namespace ct
