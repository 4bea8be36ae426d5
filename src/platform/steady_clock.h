// SPDX-License-Identifier: MIT
// The machine's one monotonic clock in milliseconds, and a Clock that reads it.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace ct {

// Milliseconds from an arbitrary start (CLOCK_MONOTONIC); never goes back. The platform's
// Clock reads this; code that is given a Clock uses that instead, so that a test's fake
// clock governs all of it.
std::int64_t SteadyMs();

// The real clock for code used without a platform (the monitor, a line a test opens by
// itself): wall time from the local time zone, waits as plain sleeps.
Clock& SteadyClock();

}  // namespace ct
