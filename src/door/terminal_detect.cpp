// Asking the caller's terminal whether it speaks ANSI: the cursor-position request.
#include "door/terminal_detect.h"

#include "bbs/door_session.h"
#include "bbs/serial_port.h"
#include "door/output.h"

namespace ct {

namespace {

constexpr int kAttempts = 2;
constexpr int kAnswerWaitSecs = 2;
// A terminal's answer is a dozen bytes; a caller who floods the line cannot keep the
// door reading for ever.
constexpr int kMostBytesRead = 4096;

}  // namespace

void DoorDetectTerminal() {
  if (session.localMode != 0) {
    session.ansiDetected = -1;
    return;
  }
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    PortPurgeInput();
    PortSendText("\x1b[6n");
    DoorDelay(kAnswerWaitSecs);
    for (int read = 0; read < kMostBytesRead && PortInputWaiting() != 0; ++read) {
      if (PortReadByte() == '[') {
        session.ansiDetected = -1;
        PortPurgeInput();
        return;
      }
    }
  }
}

}  // namespace ct
