// SPDX-License-Identifier: MIT
// The registry of states a fatal signal restores: fixed slots, filled before they are marked live.
#include "platform/emergency_restore.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>

namespace ct {

namespace {

constexpr int kSlots = 6;
constexpr std::size_t kTextMax = 64;

struct Slot {
  volatile std::sig_atomic_t live = 0;
  int fd = -1;
  bool hasTermios = false;
  termios saved{};
  int flags = -1;
  char text[kTextMax] = {};
  std::size_t textLength = 0;
};

Slot slots[kSlots];

}  // namespace

int RegisterEmergencyRestore(int fd, const termios* saved, int savedFlags, const char* resetText) {
  for (int i = 0; i < kSlots; ++i) {
    Slot& s = slots[i];
    if (s.live) continue;
    s.fd = fd;
    s.hasTermios = saved != nullptr;
    if (saved != nullptr) s.saved = *saved;
    s.flags = savedFlags;
    s.textLength = 0;
    if (resetText != nullptr) {
      s.textLength = std::min(std::strlen(resetText), kTextMax);
      std::memcpy(s.text, resetText, s.textLength);
    }
    // The handler may run at any moment: the slot must be complete before it counts.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    s.live = 1;
    return i;
  }
  return -1;
}

void ReleaseEmergencyRestore(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  slots[slot].live = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

void RunEmergencyRestores() {
  for (Slot& s : slots) {
    if (!s.live) continue;
    if (s.textLength > 0) {
      const ssize_t ignored = write(s.fd, s.text, s.textLength);
      (void)ignored;
    }
    if (s.hasTermios) tcsetattr(s.fd, TCSANOW, &s.saved);
    if (s.flags != -1) fcntl(s.fd, F_SETFL, s.flags);
    s.live = 0;
  }
}

}  // namespace ct
