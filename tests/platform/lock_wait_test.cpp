// SPDX-License-Identifier: MIT
// The bounded record-lock wait against a lock another process holds.
#include "platform/lock_wait.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/carrier_event.h"
#include "support/fake_platform.h"

namespace ct {
namespace {

class LockWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/cherry-lock-wait-XXXXXX";
    fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    path = name;
    InstallPlatform(&fake);
    ResetCarrierNotification();
  }
  void TearDown() override {
    Release();
    ResetCarrierNotification();
    InstallPlatform(nullptr);
    close(fd);
    unlink(path.c_str());
  }

  // Another process takes a lock on the whole file and keeps it for holdMs (for ever when
  // negative, until Release).
  void HoldElsewhere(short type, int holdMs) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
      close(ready[0]);
      const int own = open(path.c_str(), O_RDWR);
      struct flock lock {};
      lock.l_type = type;
      lock.l_whence = SEEK_SET;
      if (own < 0 || fcntl(own, F_SETLK, &lock) != 0) _exit(1);
      const char byte = 1;
      if (write(ready[1], &byte, 1) != 1) _exit(2);
      if (holdMs < 0) {
        for (;;) pause();
      }
      usleep(static_cast<useconds_t>(holdMs) * 1000);
      _exit(0);
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
  }
  void Release() {
    if (holder <= 0) return;
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    holder = -1;
  }
  // Whether another process could take an exclusive lock now.
  bool FreeForOthers() const {
    const pid_t pid = fork();
    if (pid == 0) {
      const int own = open(path.c_str(), O_RDWR);
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      _exit(own >= 0 && fcntl(own, F_SETLK, &lock) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  test::FakePlatform fake;
  std::string path;
  int fd = -1;
  pid_t holder = -1;
};

TEST_F(LockWaitTest, AFreeLockIsTakenAndASharedOneSharesWithReaders) {
  HoldElsewhere(F_RDLCK, -1);
  EXPECT_EQ(TakeRecordLock(fd, false, 1000).end, LockWaitEnd::Held);
  Release();
  EXPECT_EQ(TakeRecordLock(fd, true, 1000).end, LockWaitEnd::Held);
  EXPECT_FALSE(FreeForOthers());
}

TEST_F(LockWaitTest, ALockHeldForEverEndsTheWaitAtItsBoundHoldingNothing) {
  HoldElsewhere(F_RDLCK, -1);
  const std::int64_t start = fake.clock().MonotonicMs();
  EXPECT_EQ(TakeRecordLock(fd, true, 300).end, LockWaitEnd::TimedOut);
  EXPECT_GE(fake.clock().MonotonicMs() - start, 300);
  Release();
  EXPECT_TRUE(FreeForOthers()) << "the helper's lock outlived the wait";
}

TEST_F(LockWaitTest, ALockLetGoDuringTheWaitIsTaken) {
  HoldElsewhere(F_WRLCK, 200);
  EXPECT_EQ(TakeRecordLock(fd, true, 10000).end, LockWaitEnd::Held);
  EXPECT_FALSE(FreeForOthers());
}

TEST_F(LockWaitTest, TheRunEndingEndsTheWait) {
  HoldElsewhere(F_WRLCK, -1);
  // A stop signal already taken, and a line already hung up, end it before it starts; the
  // visit's own test ends one that is under way.
  RaiseCarrierLoss();
  EXPECT_EQ(TakeRecordLock(fd, false, 10000).end, LockWaitEnd::RunEnding);
  ResetCarrierNotification();
  std::int16_t status = 0;
  ASSERT_TRUE(fake.lineImpl.Open(1, LineMode::Fossil, 0, status));
  fake.lineImpl.carrier = false;
  EXPECT_EQ(TakeRecordLock(fd, false, 10000).end, LockWaitEnd::RunEnding);
}

}  // namespace
}  // namespace ct
