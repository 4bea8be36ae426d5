// SPDX-License-Identifier: MIT
// The monitor room's face: the node's monitor that the entry point wires into the platform, and
// the `--monitor` command.
#pragma once

#include "monitor/monitor_client.h"
#include "monitor/node_monitor.h"
