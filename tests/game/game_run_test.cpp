// SPDX-License-Identifier: MIT
// The run's state and its one reset: nothing one run leaves behind reaches the next.
#include "game/game_run.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "bbs/door_session.h"
#include "bbs/pcboard.h"
#include "game/machine.h"
#include "platform/caller_codec.h"
#include "platform/carrier_event.h"
#include "records/score_list.h"
#include "support/fake_platform.h"
#include "support/game_visit.h"

namespace ct {
namespace {

using test::GameVisit;
using test::Visit;

// Stands in for the handler that arming needs. The carrier piece looks at the pending and armed
// flags alone, so the body can stay empty.
void NoAction() {}

// One piece of the run's state: how a run leaves it, and whether it is as a fresh process has
// it. The generator's fresh state is read from a GameRun that nothing has drawn from.
struct Piece {
  const char* what;
  // Takes the visit because the caller input piece has to borrow the visit's fake line; the other
  // pieces ignore it.
  std::function<void(Visit&)> dirty;
  std::function<bool()> fresh;
};

// The local GameRun is the installed run while it lives and hands back the previous one when it
// goes. The state is copied out before that, so a caller comparing it with ReelGeneratorState()
// still reads its own run's generator.
std::uint64_t FreshGeneratorState() {
  const GameRun untouched;
  return untouched.reels.state;
}

// All the ResetRun tests walk this table, so a new field in the run is covered by them only once
// it has an entry here. The lambdas capture nothing and touch the run only when called, which lets
// the table be built before a run is installed.
const Piece kPieces[] = {
    {"the session's fields",
     [](Visit&) {
       session.bbs.userName = "Jane Caller";
       session.run.lastInput = "100";
       session.bbs.timeAdjust = 5;
     },
     [] {
       return session.bbs.userName.empty() && session.run.lastInput.empty() &&
              session.bbs.timeAdjust == 0;
     }},
    {"the CR the caller's line ended with", [](Visit&) { session.run.callerInput.Feed('\r', 0); },
     [] { return session.run.callerInput.Fresh(); }},
    {"the held line's status refresh", [](Visit&) { session.run.heldStatusMs = 123456; },
     [] { return session.run.heldStatusMs == 0; }},
    {"the hidden screen",
     [](Visit&) {
       // The bottom row 25 is what shows the changed region, since a fresh screen scrolls from 1
       // to 23 and the top is 1 either way.
       session.run.hiddenScreen.SetScrollRegion(1, 25);
       session.run.hiddenScreen.Feed("left from the last caller");
     },
     [] {
       return session.run.hiddenScreen.RowText(1) == std::string(80, ' ') &&
              session.run.hiddenScreen.ScrollTop() == 1 &&
              session.run.hiddenScreen.ScrollBottom() == 23;
     }},
    {"the caller input",
     [](Visit& v) {
       // The line belongs to the visit, so a pointer left in the run would outlive it.
       session.run.callerInput.Use(&v.fake.lineImpl, CallerCoding{true, true});
       session.run.callerInput.Feed(0x1b, 0);
     },
     [] { return session.run.callerInput.Fresh(); }},
    {"the kept PCBoard records",
     [](Visit&) {
       PcboardRecords& kept = HeldDropFields<PcboardFields>(session.dropFields).records;
       kept.pcboardSys = std::string(128, 'x');
       kept.usersRecordInFile = true;
     },
     [] {
       // Null means the variant holds some other alternative, which counts as fresh too.
       const auto* kept = std::get_if<PcboardFields>(&session.dropFields);
       return kept == nullptr ||
              (kept->records.pcboardSys.empty() && !kept->records.usersRecordInFile);
     }},
    {"the carrier notification",
     [](Visit&) {
       ArmCarrierEvent(NoAction);
       RaiseCarrierLoss();
     },
     [] { return !CarrierLossPending() && !CarrierNotificationArmed(); }},
    {"the score listing",
     [](Visit&) {
       Scores().entries.push_back(ScoreEntry{5000, 7});
       Scores().hasEntries = true;
       Scores().bulletinMode = true;
     },
     [] { return Scores().entries.empty() && !Scores().hasEntries && !Scores().bulletinMode; }},
    {"the reel generator", [](Visit&) { SeedReelGenerator(42); },
     [] { return ReelGeneratorState() == FreshGeneratorState(); }},
    {"the reels' test seam", [](Visit&) { SetReelUniformSource([] { return 0.5; }); },
     [] { return !CurrentRun().reels.uniformSource; }},
};

// Each piece gets its own visit. The check after dirty() keeps a case from passing merely because
// it changed nothing.
TEST(ResetRun, PutsEveryPieceOfTheRunBack) {
  for (const Piece& piece : kPieces) {
    SCOPED_TRACE(piece.what);
    GameVisit v;
    ASSERT_TRUE(piece.fresh()) << "a new visit does not start fresh";
    piece.dirty(v);
    ASSERT_FALSE(piece.fresh()) << "the case does not change the piece";
    ResetRun();
    EXPECT_TRUE(piece.fresh());
  }
}

// With everything dirty together, a reset of one piece that disturbs another would show up here.
TEST(ResetRun, AllPiecesAtOnce) {
  GameVisit v;
  for (const Piece& piece : kPieces) piece.dirty(v);
  ResetRun();
  for (const Piece& piece : kPieces) EXPECT_TRUE(piece.fresh()) << piece.what;
}

// The fixture's reset: what one visit leaves, the next does not see.
TEST(ResetRun, ANewVisitSeesNothingTheLastOneLeft) {
  {
    // No ResetRun() call appears here: ending one visit and starting the next must be enough.
    GameVisit first;
    for (const Piece& piece : kPieces) piece.dirty(first);
  }
  GameVisit second;
  for (const Piece& piece : kPieces) EXPECT_TRUE(piece.fresh()) << piece.what;
}

// A run's state is reached only while a run is installed, as the platform is.
TEST(GameRun, IsReachedOnlyWhileInstalledAndGivesTheOneItReplacedBack) {
  // No visit exists in this test, so no run is installed and both accessors must throw.
  EXPECT_THROW(CurrentRun(), std::logic_error);
  EXPECT_THROW(Scores(), std::logic_error);
  GameRun outer;
  {
    // Runs nest like a stack: the inner one hides the outer until its scope ends.
    GameRun inner;
    EXPECT_EQ(&CurrentRun(), &inner);
    EXPECT_EQ(&Scores(), &inner.scoreList);
  }
  EXPECT_EQ(&CurrentRun(), &outer);
  EXPECT_EQ(&Scores(), &outer.scoreList);
}

}  // namespace
}  // namespace ct
