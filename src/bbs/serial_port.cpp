// The door's port operations over the platform's line, and the carrier-loss notification.
#include "bbs/serial_port.h"

#include <csignal>

#include "bbs/door_session.h"
#include "door/time_guard.h"
#include "platform/caller_codec.h"
#include "platform/platform.h"

namespace ct {

namespace {

// Raised from signal handlers as well as from the line layer.
volatile std::sig_atomic_t raised = 0;
bool armed = false;

// The platform's line as the caller's side speaks it (telnet on a socket, a UTF-8 terminal).
SerialLine& Line() {
  return CodedCallerLine(Plat().line(), {session.callerTelnet != 0, session.callerUtf8 != 0});
}

}  // namespace

void ArmCarrierNotification() {
  armed = true;
}
void DisarmCarrierNotification() {
  armed = false;
}
bool CarrierNotificationArmed() {
  return armed;
}
void RaiseCarrierLoss() {
  raised = 1;
}
void ResetCarrierNotification() {
  raised = 0;
  armed = false;
}
bool CarrierLossPending() {
  return raised != 0;
}

void PollDoorEvents() {
  if (raised == 0 || !armed) return;
  // Disarmed first: the handler closes the port and ends the run through calls that are
  // event points themselves.
  armed = false;
  raised = 0;
  DoorCarrierLost();
}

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
