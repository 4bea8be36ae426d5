// SPDX-License-Identifier: MIT
// The carrier-loss notification: raised by the line layer and the signal handlers, acted on at
// the program's event points, never while disarmed.
#pragma once

namespace ct {

// What an event point does about a raised notification; the door runtime arms it with its own.
using CarrierLossAction = void (*)();

void ArmCarrierEvent(CarrierLossAction onLoss);
void DisarmCarrierNotification();
// False once the run is ending (or while the line is reopened): nothing may start a visit's
// step then.
bool CarrierNotificationArmed();
void RaiseCarrierLoss();  // async-signal-safe
bool CarrierLossPending();
// Clears the notification: a fresh run starts with none raised or armed.
void ResetCarrierNotification();
// An event point: runs the armed action once when the notification is raised and armed.
void PollDoorEvents();

}  // namespace ct
