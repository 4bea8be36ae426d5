// SPDX-License-Identifier: MIT
// The base room's face: faults and the end of the run, money values, record-file field texts,
// trimming and upper case, shared by every room above.
#pragma once

#include "base/ascii_text.h"   // TrimBlanks, UpperAscii: the only trimming and upper case
#include "base/fault.h"        // Fault and its codes, RaiseFault, RunEnded
#include "base/money.h"        // rounding, the comma form, the stored text form
#include "base/record_text.h"  // fixed-width record fields and stored amounts
