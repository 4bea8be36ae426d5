// SPDX-License-Identifier: MIT
// The bounded record-lock wait: the kernel's blocking wait on a helper thread, this thread
// asleep in the platform's wait.
#include "platform/lock_wait.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <system_error>
#include <thread>

#include "platform/carrier_event.h"
#include "platform/platform.h"

namespace ct {

namespace {

// Interrupts the helper's blocking lock call. SIGURG is ignored by default, so one that
// arrives from elsewhere, before or after a wait, changes nothing.
constexpr int kWakeHelper = SIGURG;
// While giving up: how long to let the helper answer one wake before waking it again (the
// wake may come just before it enters the lock call, which then would not see it).
constexpr int kWakeAgainMs = 10;

void OnWakeHelper(int) {}

struct flock WholeFile(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the end, however far the file grows
  return lock;
}

bool NoLocksHere(int err) {
  return err == ENOLCK || err == EOPNOTSUPP || err == ENOSYS;
}

// The helper's side: a blocking wait that a wake ends once `stop` is set.
struct HelperWait {
  int fd;
  struct flock lock;
  int done;  // eventfd, written once when the helper ends
  std::atomic<bool> stop{false};
  std::atomic<int> result{-1};  // 0 held, else errno

  void Run() {
    sigset_t all;
    sigfillset(&all);
    sigdelset(&all, kWakeHelper);
    pthread_sigmask(SIG_SETMASK, &all, nullptr);  // the process's signals stay the main thread's
    int err = 0;
    for (;;) {
      if (stop.load()) {
        err = EINTR;
        break;
      }
      if (::fcntl(fd, F_SETLKW, &lock) == 0) break;
      err = errno;
      if (err != EINTR) break;
    }
    result.store(err);
    const std::uint64_t one = 1;
    const ssize_t w = ::write(done, &one, sizeof one);
    (void)w;
  }
};

bool Finished(int done) {
  pollfd p{done, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0;
}

// Installs the helper's wake for the life of the object: no SA_RESTART, so the wake ends
// the lock call.
class WakeHandler {
 public:
  WakeHandler() {
    struct sigaction sa {};
    sa.sa_handler = OnWakeHelper;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    sigaction(kWakeHelper, &sa, &old_);
  }
  ~WakeHandler() { sigaction(kWakeHelper, &old_, nullptr); }
  WakeHandler(const WakeHandler&) = delete;
  WakeHandler& operator=(const WakeHandler&) = delete;

 private:
  struct sigaction old_ {};
};

bool RunEnding() {
  if (CarrierLossPending()) return true;
  SerialLine& line = Plat().line();
  return line.IsOpen() && line.CarrierLost();
}

}  // namespace

LockWaitResult TakeRecordLock(int fd, bool exclusive, int boundMs) {
  struct flock lock = WholeFile(exclusive ? F_WRLCK : F_RDLCK);
  for (;;) {
    if (::fcntl(fd, F_SETLK, &lock) == 0) return {};
    const int err = errno;
    if (err == EINTR) continue;
    if (NoLocksHere(err)) return {};
    if (err != EAGAIN && err != EACCES) return {LockWaitEnd::Failed, err};
    break;
  }
  if (RunEnding()) return {LockWaitEnd::RunEnding};

  const int done = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (done < 0) return {LockWaitEnd::Failed, errno};
  const WakeHandler wake;
  HelperWait helper{fd, lock, done};
  std::thread thread;
  try {
    thread = std::thread([&helper] { helper.Run(); });
  } catch (const std::system_error& e) {
    ::close(done);
    return {LockWaitEnd::Failed, e.code().value()};
  }

  Clock& clock = Plat().clock();
  const std::int64_t deadline = clock.MonotonicMs() + boundMs;
  LockWaitEnd end = LockWaitEnd::TimedOut;
  for (;;) {
    if (Finished(done)) {
      end = LockWaitEnd::Held;
      break;
    }
    if (RunEnding()) {
      end = LockWaitEnd::RunEnding;
      break;
    }
    const std::int64_t left = deadline - clock.MonotonicMs();
    if (left <= 0) break;
    Plat().WaitForHangUpOr(done, static_cast<int>(left));
  }
  if (end != LockWaitEnd::Held) {
    helper.stop.store(true);
    while (!Finished(done)) {
      pthread_kill(thread.native_handle(), kWakeHelper);
      pollfd p{done, POLLIN, 0};
      ::poll(&p, 1, kWakeAgainMs);
    }
  }
  thread.join();
  ::close(done);
  const int err = helper.result.load();
  if (end == LockWaitEnd::Held) {
    if (err == 0 || NoLocksHere(err)) return {};
    return {LockWaitEnd::Failed, err};
  }
  // The lock may have come just as the wait gave up: it is not kept.
  if (err == 0) {
    struct flock unlock = WholeFile(F_UNLCK);
    (void)::fcntl(fd, F_SETLK, &unlock);
  }
  return {end};
}

}  // namespace ct
