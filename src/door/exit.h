// SPDX-License-Identifier: MIT
// Ending a visit: goodbye, drop-file write-back, line closed, process ended.
#pragma once

#include <string>

namespace ct {

[[noreturn]] void DoorExit(const std::string& mode);

}  // namespace ct
