// SPDX-License-Identifier: MIT
// A record lock taken with a bound: the wait sleeps, ends on the hang-up and the stop
// signals, and gives up past its deadline.
#pragma once

namespace ct {

enum class LockWaitEnd {
  Held,       // the lock is held (or the file system has no locks: nothing to hold)
  TimedOut,   // another process held it the whole time
  RunEnding,  // a hang-up, SIGHUP, SIGTERM or SIGINT came while waiting
  Failed,     // the lock call failed: err says why
};

struct LockWaitResult {
  LockWaitEnd end = LockWaitEnd::Held;
  int err = 0;
};

// Takes a whole-file fcntl record lock on fd (shared, or exclusive), waiting at most boundMs on
// the platform's clock. The kernel's blocking wait runs on a helper thread while this thread
// sleeps in the platform's wait for the caller's hang-up and the signals (monitors are served
// meanwhile); nothing polls the lock. A lock that is free now is taken at once, without a
// thread. On any end but Held no lock is left held.
LockWaitResult TakeRecordLock(int fd, bool exclusive, int boundMs);

}  // namespace ct
