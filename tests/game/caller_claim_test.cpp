// SPDX-License-Identifier: MIT
// The claim on a caller's game across runs, and the mode record files are created with.
#include "records/caller_claim.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "game/player_files.h"
#include "records/ledger.h"
#include "records/record_file.h"
#include "records/record_layouts.h"
#include "records_fixture.h"

namespace ct::test {
namespace {

using CallerClaimTest = RecordsTest;

constexpr const char* kPlayers = "data/PLAYERS.DAT";

// A separate process (another node) that holds the claim of name until it is killed.
pid_t HoldInAnotherProcess(const std::string& name) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    const CallerClaim claim = ClaimCallersGame(kPlayers, name);
    const char byte = claim.held() ? 1 : 0;
    if (write(ready[1], &byte, 1) != 1) _exit(1);
    for (;;) pause();
  }
  close(ready[1]);
  char byte = 0;
  const bool held = read(ready[0], &byte, 1) == 1 && byte == 1;
  close(ready[0]);
  if (!held && pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
  }
  return pid;
}

TEST_F(CallerClaimTest, OneCallersClaimIsHeldOnceAndGoesWithItsProcess) {
  const pid_t other = HoldInAnotherProcess("Jane Caller");
  ASSERT_GT(other, 0);
  // The ledger's own matching: case and the blanks around the name do not matter, and a name
  // longer than the ledger keeps is the same caller as its first 30 characters.
  EXPECT_FALSE(ClaimCallersGame(kPlayers, "  jane CALLER ").held());
  EXPECT_TRUE(ClaimCallersGame(kPlayers, "Jane Callers").held()) << "another caller";
  // A kill -9 mid-game still lets the claim go.
  kill(other, SIGKILL);
  waitpid(other, nullptr, 0);
  CallerClaim mine = ClaimCallersGame(kPlayers, "Jane Caller");
  EXPECT_TRUE(mine.held());

  // Within one process (a door server's connections) a second claim is refused as well.
  EXPECT_FALSE(ClaimCallersGame(kPlayers, "Jane Caller").held());
  mine.Release();
  EXPECT_TRUE(ClaimCallersGame(kPlayers, "Jane Caller").held());

  const std::string longName(40, 'x');
  const CallerClaim cut = ClaimCallersGame(kPlayers, longName);
  EXPECT_FALSE(ClaimCallersGame(kPlayers, longName.substr(0, 30)).held());
}

// The once-a-day check looks at the caller's day as it is now, not as the run loaded it.
TEST_F(CallerClaimTest, TheCheckRefusesWhileAnotherRunPlaysAndAfterItSaved) {
  LoadPlayer(game);
  ASSERT_TRUE(game.player.isNewPlayer);

  CallerClaim elsewhere = ClaimCallersGame(kPlayers, session.bbs.userName);
  CheckPlayedToday(game);
  EXPECT_TRUE(game.player.playedToday) << "admitted while another run plays the game";
  EXPECT_EQ(game.callerClaim, nullptr);
  elsewhere.Release();

  // The other run's game ended and was saved after this run loaded the ledger.
  WriteRecords(kPlayers, {PlayerRec("JANE CALLER", "0", "500", "99500", kToday)});
  CheckPlayedToday(game);
  EXPECT_TRUE(game.player.playedToday) << "the save since the load went unseen";
  EXPECT_FALSE(game.player.isNewPlayer);

  // A day of its own: admitted, with the record's figures as they stand, and the claim held.
  WriteRecords(kPlayers, {PlayerRec("JANE CALLER", "0", "500", "99500", "03-16-1996")});
  CheckPlayedToday(game);
  EXPECT_FALSE(game.player.playedToday);
  EXPECT_EQ(game.bank, 99500);
  EXPECT_EQ(game.player.recordNumber, 1);
  ASSERT_NE(game.callerClaim, nullptr);
  EXPECT_FALSE(ClaimCallersGame(kPlayers, "Jane Caller").held());
  EndCallersGame(game);
  EXPECT_TRUE(ClaimCallersGame(kPlayers, "Jane Caller").held());
}

// No other user may open a record file (and so hold its lock): 0600, or 0660 in a directory
// of a shared group (set-group-ID).
TEST_F(CallerClaimTest, RecordFilesAreCreatedShutToOtherUsers) {
  const mode_t oldMask = umask(0);
  const auto modeOf = [](const char* path) {
    struct stat st {};
    return stat(path, &st) == 0 ? st.st_mode & 07777 : 0;
  };
  CountRecords(kPlayers, player_record::kSize);
  EXPECT_EQ(modeOf(kPlayers), 0600u);
  (void)ClaimCallersGame(kPlayers, "Jane Caller");
  EXPECT_EQ(modeOf("data/PLAYERS.LCK"), 0600u);

  struct stat dir {};
  ASSERT_EQ(stat("data", &dir), 0);
  ASSERT_EQ(chmod("data", (dir.st_mode & 07777) | S_ISGID), 0);
  CountRecords("data/JACKPOT.DAT", 33);
  EXPECT_EQ(modeOf("data/JACKPOT.DAT"), 0660u);
  umask(oldMask);
}

}  // namespace
}  // namespace ct::test
