// SPDX-License-Identifier: MIT
// The two standard pauses: Press ENTER, and Press ENTER or E.
#pragma once

namespace ct {

void DoorPressEnter();
void DoorPressEnterOrExit();

}  // namespace ct
