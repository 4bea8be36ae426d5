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

}  // namespace ct
