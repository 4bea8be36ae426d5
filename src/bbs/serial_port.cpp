// The door's port operations over the platform's line.
#include "bbs/serial_port.h"

#include "bbs/door_session.h"
#include "platform/caller_codec.h"
#include "platform/platform.h"

namespace ct {

namespace {

// The platform's line as the caller's side speaks it (telnet on a socket, a UTF-8 terminal).
SerialLine& Line() {
  return CodedCallerLine(session.callerCodec, Plat().line(),
                         {session.callerTelnet != 0, session.callerUtf8 != 0});
}

}  // namespace

void PortOpen(int port, std::int16_t& status, int fossil, int irq) {
  PollDoorEvents();
  if (port == 0) return;  // a local caller: there is no line
  Line().Open(port, fossil != 0 ? LineMode::Fossil : LineMode::Uart, irq, status);
}

// Not an event point: it is the last step of every way out, the carrier-loss one included.
void PortClose() {
  Line().Close();
}

void PortSendText(std::string_view text) {
  PollDoorEvents();
  SerialLine& line = Line();
  if (!line.IsOpen() || text.empty()) return;
  if (!line.Send(text)) RaiseCarrierLoss();
}

int PortReadByte() {
  PollDoorEvents();
  SerialLine& line = Line();
  if (!line.IsOpen()) return 0;
  const int b = line.ReadByte();
  if (b >= 0) return b;
  if (line.CarrierLost()) RaiseCarrierLoss();
  return 0;
}

int PortInputWaiting() {
  PollDoorEvents();
  SerialLine& line = Line();
  if (!line.IsOpen()) return 0;
  if (line.CarrierLost()) {
    RaiseCarrierLoss();
    return 0;
  }
  return line.InputWaiting() ? 1 : 0;
}

bool PortBytesWaiting() {
  SerialLine& line = Line();
  return line.IsOpen() && line.InputWaiting();
}

void PortPurgeInput() {
  PollDoorEvents();
  SerialLine& line = Line();
  if (line.IsOpen()) line.PurgeInput();
}

int PortCarrierLost() {
  PollDoorEvents();
  SerialLine& line = Line();
  return line.IsOpen() && line.CarrierLost() ? 1 : 0;
}

}  // namespace ct
