// SPDX-License-Identifier: MIT
// The node's side of the monitor, started when a caller run attaches its local screen.
#include "monitor/node_monitor.h"

#include "monitor/monitor_link.h"

namespace ct {

bool NodeMonitor::Offer(int node, const std::string& caller) {
  std::string error;
  return server_.Start(MonitorDirectory(), node, caller, error);
}

}  // namespace ct
