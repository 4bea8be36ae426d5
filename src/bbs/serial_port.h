// The caller's line as the door uses it, and the carrier-loss notification.
#pragma once

#include <cstdint>
#include <string_view>

namespace ct {

// Port 0 opens nothing. fossil 1: the line is the standard streams; 0: a tty device.
void PortOpen(int port, std::int16_t& status, int fossil, int irq);
void PortClose();
void PortSendText(std::string_view text);
int PortReadByte();  // 0 when no byte waits
int PortInputWaiting();
void PortPurgeInput();
int PortCarrierLost();

// The carrier-loss notification: raised by the line layer and the signal handlers,
// acted on at the program's event points, never while disarmed.
void ArmCarrierNotification();
void DisarmCarrierNotification();
// False once the run is ending (or while the line is reopened): nothing may start a visit's
// step then.
bool CarrierNotificationArmed();
void RaiseCarrierLoss();  // async-signal-safe
bool CarrierLossPending();
// Clears the notification: a fresh run starts with none raised or armed.
void ResetCarrierNotification();
// An event point: runs DoorCarrierLost once when the notification is raised and armed.
void PollDoorEvents();

}  // namespace ct
