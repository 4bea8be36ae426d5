// SPDX-License-Identifier: MIT
// Time limits and carrier watch: the inactivity timeout, the caller's time, the line refresh.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace ct {

std::int32_t DoorSecondsOfDay();
void DoorCheckTime(std::int32_t lastActivity);
// Whole seconds from now until DoorCheckTime(lastActivity) next has something to do, the
// inactivity limit or a refresh window of the line (0: it has now).
std::int32_t DoorSecondsToTimeCheck(std::int32_t lastActivity);
[[noreturn]] void DoorCarrierLost();
// Arms the carrier-loss notification with DoorCarrierLost as its action.
void ArmCarrierNotification();

// The port number the line is opened with: a FOSSIL-mode line is the caller's streams,
// which a drop file's port 0 (a "local" session) does not take away.
int DoorLinePort();
// The wait of a send that flow control holds back while the carrier is there: sleeps to the
// next deadline or the line's room, keeps the status bar's clock and the hang-up watch, and
// queues the sysop's keys for DoorInput; it never sends. Bounded (after waiting at most
// boundMs) when the run is ending or the line being reopened; GiveUp once the visit is to
// end (the sysop's dump queued, a limit run out), which DoorInput then carries out.
HeldSend DoorWhileLineHeld(int boundMs);

}  // namespace ct
