// SPDX-License-Identifier: MIT
// The process-wide door session record.
#include "bbs/door_session.h"

#include "bbs/serial_port.h"

namespace ct {

DoorSession session;

void ResetSession() {
  session = DoorSession{};
  ResetCarrierNotification();
}

}  // namespace ct
