// SPDX-License-Identifier: MIT
// Sysop chat with the caller, and the sysop's shell on the local machine.
#pragma once

namespace ct {

void DoorChat();
void DoorShell();

}  // namespace ct
