// SPDX-License-Identifier: MIT
// Watchers of the local screen from elsewhere (the sysop's monitor): the platform serves them in
// its waits and takes the keys of the one that holds the keyboard after the terminal's own.
#pragma once

#include <poll.h>

#include <functional>
#include <string>
#include <vector>

namespace ct {

class ScreenWatch {
 public:
  virtual ~ScreenWatch() = default;

  // The descriptors a wait should include.
  virtual void AddPollFds(std::vector<pollfd>& fds) const = 0;
  // Accepts, reads and writes whatever can be done at once.
  virtual void Service() = 0;
  // The next key of the watcher that holds the keyboard, as a PC key string; "" for none.
  virtual std::string ReadKey() = 0;
  // True when part of a key sequence waits to be decided.
  virtual bool KeyPending() const = 0;
  virtual void FlushKeys() = 0;
  // True when the last key ReadKey handed out came from a watcher that is still here.
  virtual bool LastKeyFromMonitor() const = 0;
  // Runs the sysop's shell on the terminal of the watcher that sent the last key; its exit
  // status, or -1 when it did not run there. giveUp is asked whenever one of extra wakes the wait.
  virtual int RunShellOnMonitor(const std::vector<pollfd>& extra,
                                const std::function<bool()>& giveUp) = 0;
  // Drops every watcher.
  virtual void Stop() = 0;
};

// Asked once when a caller run attaches its local screen: the watch to serve from then on, or
// nullptr to run unwatched.
using ScreenWatchOffer = std::function<ScreenWatch*()>;

}  // namespace ct
