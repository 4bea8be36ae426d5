// SPDX-License-Identifier: MIT
// The node's monitor as the platform serves it: the server behind the platform's screen watch.
#pragma once

#include <string>
#include <vector>

#include "monitor/monitor_server.h"
#include "platform/parts.h"

namespace ct {

class LocalConsole;

class NodeMonitor : public ScreenWatch {
 public:
  explicit NodeMonitor(LocalConsole& console) : server_(console) {}

  // Offers the node's screen in the monitor directory; false (the door then runs unwatched)
  // when it cannot, the monitor command saying why.
  bool Offer(int node, const std::string& caller);

  void AddPollFds(std::vector<pollfd>& fds) const override { server_.AddPollFds(fds); }
  void Service() override { server_.Service(); }
  std::string ReadKey() override { return server_.ReadKey(); }
  bool KeyPending() const override { return server_.KeyPending(); }
  void FlushKeys() override { server_.FlushKeys(); }
  bool LastKeyFromMonitor() const override { return server_.LastKeyFromMonitor(); }
  int RunShellOnMonitor(const std::vector<pollfd>& extra,
                        const std::function<bool()>& giveUp) override {
    return server_.RunShellOnMonitor(extra, giveUp);
  }
  void Stop() override { server_.Stop(); }

 private:
  MonitorServer server_;
};

}  // namespace ct
