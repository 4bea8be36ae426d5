// SPDX-License-Identifier: MIT
// A connection to a door server on Linux: a connected stream socket the link owns.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace ct {

class PosixPeerLink : public PeerLink {
 public:
  // Takes fd, a connected stream socket; it is closed when the link goes.
  explicit PosixPeerLink(int fd);
  ~PosixPeerLink() override;
  PosixPeerLink(const PosixPeerLink&) = delete;
  PosixPeerLink& operator=(const PosixPeerLink&) = delete;

  bool Send(std::string_view bytes, std::string& problem) override;
  std::string Receive(bool& closed, std::string& problem) override;
  // The descriptor to wait on for the peer's bytes.
  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace ct
