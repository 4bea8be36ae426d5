// Time limits and carrier watch: the inactivity timeout, the caller's time, the line refresh.
#pragma once

#include <cstdint>

namespace ct {

std::int32_t DoorSecondsOfDay();
void DoorCheckTime(std::int32_t lastActivity);
[[noreturn]] void DoorCarrierLost();
// Arms the carrier-loss notification with DoorCarrierLost as its action.
void ArmCarrierNotification();

}  // namespace ct
