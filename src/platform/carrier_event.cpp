// SPDX-License-Identifier: MIT
// The carrier-loss notification shared by the signal handlers, the line and the door runtime.
#include "platform/carrier_event.h"

#include <csignal>

namespace ct {

namespace {

// Raised from signal handlers as well as from the line layer.
volatile std::sig_atomic_t raised = 0;
bool armed = false;
CarrierLossAction action = nullptr;

}  // namespace

void ArmCarrierEvent(CarrierLossAction onLoss) {
  action = onLoss;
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
  if (raised == 0 || !armed || action == nullptr) return;
  // Disarmed first: the action closes the port and ends the run through calls that are
  // event points themselves.
  armed = false;
  raised = 0;
  action();
}

}  // namespace ct
