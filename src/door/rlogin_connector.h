// SPDX-License-Identifier: MIT
// The visit played on a door server: the board's caller relayed to it over rlogin.
#pragma once

#include <string>

namespace ct {

// Connects to the door server at target (host:port) for the caller start-up has found, relays
// the visit both ways and ends the run as every visit ends: the drop file written back, status
// 0. A server that cannot be had (not set up, unreachable, refusing, dropping the line): one
// plain line to the caller, the reason on standard error and in JAMBWERK.ERR.
[[noreturn]] void DoorPlayOnServer(const std::string& target);

}  // namespace ct
