// SPDX-License-Identifier: MIT
// The door's port operations over the platform's line.
#include "bbs/serial_port.h"

#include <algorithm>

#include "bbs/door_session.h"
#include "platform/parts.h"
#include "platform/platform.h"

namespace ct {

namespace {

// The platform's line as the caller's side speaks it (telnet on a socket, a UTF-8 terminal),
// read through the session's caller input.
CallerCodecLine Line() {
  return CallerCodecLine(session.run.callerInput, Plat().line(),
                         {session.startup.callerTelnet != 0, session.startup.callerUtf8 != 0});
}

}  // namespace

void PortOpen(int port, std::int16_t& status, int fossil, int irq) {
  PollDoorEvents();
  if (port == 0) return;  // a local caller: there is no line
  CallerCodecLine line = Line();
  line.Open(port, fossil != 0 ? LineMode::Fossil : LineMode::Uart, irq, status);
}

// Not an event point: it is the last step of every way out, the carrier-loss one included.
void PortClose() {
  CallerCodecLine line = Line();
  line.Close();
}

void PortSendText(std::string_view text) {
  PollDoorEvents();
  CallerCodecLine line = Line();
  if (!line.IsOpen() || text.empty()) return;
  if (!line.Send(text)) RaiseCarrierLoss();
}

namespace {

// The line's next decoded byte, -1 for none; the read that finds the caller gone raises the
// loss.
int NextLineByte() {
  PollDoorEvents();
  CallerCodecLine line = Line();
  if (!line.IsOpen()) return -1;
  const int b = line.ReadByte();
  if (b < 0 && line.CarrierLost()) RaiseCarrierLoss();
  return b;
}

}  // namespace

int PortReadByte() {
  return std::max(NextLineByte(), 0);
}

int PortReadKey() {
  const int b = NextLineByte();
  if (b <= 0) return 0;  // none, or a NUL: no key, and no clock read for it
  const int key =
      session.run.callerInput.Key(static_cast<std::uint8_t>(b), Plat().clock().MonotonicMs());
  return key < 0 ? 0 : key;
}

int PortInputWaiting() {
  PollDoorEvents();
  CallerCodecLine line = Line();
  if (!line.IsOpen()) return 0;
  if (line.CarrierLost()) {
    RaiseCarrierLoss();
    return 0;
  }
  return line.InputWaiting() ? 1 : 0;
}

// Any byte of the caller's still to read, a key or one the caller input will swallow: the
// decoded byte it holds, or the line's own.
bool PortBytesWaiting() {
  CallerCodecLine line = Line();
  if (!line.IsOpen()) return false;
  return line.InputWaiting() || line.inner().InputWaiting();
}

void PortPurgeInput() {
  PollDoorEvents();
  CallerCodecLine line = Line();
  if (line.IsOpen()) line.PurgeInput();
}

int PortCarrierLost() {
  PollDoorEvents();
  CallerCodecLine line = Line();
  return line.IsOpen() && line.CarrierLost() ? 1 : 0;
}

}  // namespace ct
