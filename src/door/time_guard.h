// Time limits and carrier watch: the inactivity timeout, the caller's time, the line refresh.
#pragma once

#include <cstdint>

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
// The wait of a send that flow control holds back while the carrier is there: sleeps a
// slice, then serves the sysop's keys and the carrier, idle and time limits, which may end
// the visit. False, having done nothing, when the run is ending or the line being reopened.
bool DoorWhileLineHeld();

}  // namespace ct
