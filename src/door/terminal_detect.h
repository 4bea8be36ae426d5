// SPDX-License-Identifier: MIT
// Asking the caller's terminal whether it speaks ANSI.
#pragma once

namespace ct {

void DoorDetectTerminal();

}  // namespace ct
