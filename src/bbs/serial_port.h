// SPDX-License-Identifier: MIT
// The caller's line as the door uses it.
#pragma once

#include <cstdint>
#include <string_view>

// The carrier-loss notification the port operations raise and poll.
#include "platform/parts.h"

namespace ct {

// Port 0 opens nothing. fossil 1: the line is the standard streams; 0: a tty device.
void PortOpen(int port, std::int16_t& status, int fossil, int irq);
void PortClose();
void PortSendText(std::string_view text);
int PortReadByte();  // 0 when no byte waits
// The caller's next key through the whole caller input (escape sequences swallowed, CR pairs
// one Enter, DEL as Backspace); 0 when none.
int PortReadKey();
int PortInputWaiting();
// True when bytes from the caller are there to be read now (the line's own buffer, or a read
// that finds some). Not an event point and no carrier check: the read that finds the bytes
// run out looks at the carrier.
bool PortBytesWaiting();
void PortPurgeInput();
int PortCarrierLost();

}  // namespace ct
