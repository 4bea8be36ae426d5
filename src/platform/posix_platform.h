// SPDX-License-Identifier: MIT
// The door's platform on Linux: the real clock, the sysop's terminal and keyboard, the caller's
// line.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "platform/screen_watch.h"

namespace ct {

class PosixPlatform : public Platform {
 public:
  PosixPlatform();
  ~PosixPlatform() override;
  PosixPlatform(const PosixPlatform&) = delete;
  PosixPlatform& operator=(const PosixPlatform&) = delete;

  Clock& clock() override;
  LocalKeyboard& keyboard() override;
  SerialLine& line() override;
  LocalConsole& console() override;
  void WaitForInput(int ms) override;
  void WaitForCaller(int ms) override;
  void WaitForHangUp(int ms) override;
  void WaitForHangUpOr(int fd, int ms) override;
  void WaitForLineRoom(int ms) override;
  std::optional<std::string> GetEnv(const std::string& name) override;
  int RunShell() override;
  // A local session or a directly driven port: the local screen is this process's terminal.
  // A FOSSIL-mode caller run: the model alone, mirrored to $CHERRY_LOCAL_TTY when it names
  // a terminal, whose keyboard is then the sysop's.
  // Then it offers the screen as OfferLocalScreen says (main offers it to `--monitor`).
  void AttachLocalScreen(bool lineOwnsStdio) override;
  // An inherited socket as the caller's line (checked to be one), and whether the line is one.
  bool UseCallerSocket(int fd) override;
  bool CallerLineIsSocket() override;
  bool CallerStreamsMissing() override;
  bool ConnectCallerSocket(const std::string& target, std::string& problem) override;
  std::unique_ptr<PeerLink> ConnectPeer(const std::string& target, int timeoutMs,
                                        std::string& problem) override;
  void WaitForInputOrPeer(PeerLink& peer, int ms) override;

  // Who may watch the local screen of a caller run: asked when the screen attaches.
  void OfferLocalScreen(ScreenWatchOffer offer);
  // True once start-up said that the standard streams are the caller's line.
  bool CallerOwnsStdio() const;
  // Leaves the sysop's terminal as it was found and closes the line; also done at destruction.
  void Shutdown();

 private:
  // WaitForInput's wait, also ending when otherFd (the door server's link; -1: none) has input.
  void WaitForInputOr(int otherFd, int ms);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ct
