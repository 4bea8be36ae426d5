// SPDX-License-Identifier: MIT
// A pause on the local screen that any key of the sysop's keyboard cuts short.
#pragma once

namespace ct {

// Waits up to seconds, sleeping, or until the sysop presses a local key (the caller's
// bytes do not end it): for messages of the local screen alone, such as the trap's.
void WaitOrLocalKey(int seconds);

}  // namespace ct
