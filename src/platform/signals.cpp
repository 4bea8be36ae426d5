// SPDX-License-Identifier: MIT
// Signal handlers: each does only async-signal-safe work and leaves the rest to event points.
#include "platform/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/carrier_event.h"
#include "platform/emergency_restore.h"

namespace ct {

namespace {

int wakePipe[2] = {-1, -1};
volatile std::sig_atomic_t resized = 0;

constexpr int kEndSignals[] = {SIGHUP, SIGTERM, SIGINT};
constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGQUIT, SIGTRAP};

void Wake() {
  if (wakePipe[1] < 0) return;
  const int saved = errno;
  const char byte = 1;
  const ssize_t ignored = write(wakePipe[1], &byte, 1);  // a full pipe already wakes
  (void)ignored;
  errno = saved;
}

void OnEndSignal(int) {
  RaiseCarrierLoss();
  Wake();
}

void OnResize(int) {
  resized = 1;
  Wake();
}

void OnFatalSignal(int sig) {
  RunEmergencyRestores();
  // The default action runs when the handler returns and the signal is delivered again.
  signal(sig, SIG_DFL);
  raise(sig);
}

void Install(int sig, void (*handler)(int), int flags) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  sigaction(sig, &sa, nullptr);
}

}  // namespace

void InstallSignalHandlers() {
  if (wakePipe[0] < 0 && pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    wakePipe[0] = wakePipe[1] = -1;
  }
  signal(SIGPIPE, SIG_IGN);
  // A file-size limit must not kill the door mid-record: the write fails with EFBIG instead,
  // which the record writer cuts back and the trap reports as a full disk.
  signal(SIGXFSZ, SIG_IGN);
  // No SA_RESTART: a signal must end the current wait so that the event point comes soon.
  for (int sig : kEndSignals) Install(sig, OnEndSignal, 0);
  Install(SIGWINCH, OnResize, SA_RESTART);
  for (int sig : kFatalSignals) Install(sig, OnFatalSignal, SA_NODEFER);
}

int SignalWakeFd() {
  return wakePipe[0];
}

bool DrainSignalWake() {
  if (wakePipe[0] >= 0) {
    char buf[64];
    while (read(wakePipe[0], buf, sizeof buf) > 0) {
    }
  }
  const bool was = resized != 0;
  resized = 0;
  return was;
}

}  // namespace ct
