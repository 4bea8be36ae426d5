// SPDX-License-Identifier: MIT
// A connection the door makes itself to the board that serves the caller: a TCP port on an
// address literal or localhost, or a Unix socket path.
#pragma once

#include <string>
#include <string_view>

namespace ct {

// How long a connection may take before start-up gives up on it.
inline constexpr int kConnectTimeoutMs = 5000;

// Connects to target: "host:port" (an IPv4 literal, "[IPv6]" or a bare IPv6 literal, or
// localhost) or a path holding a "/" (a Unix socket). The connected stream socket, blocking
// and close-on-exec, or -1 with problem saying why.
int ConnectToTarget(std::string_view target, int timeoutMs, std::string& problem);

}  // namespace ct
