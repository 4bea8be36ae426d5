// SPDX-License-Identifier: MIT
// The door started as BBS software on Linux starts it: a node directory, a drop file, the
// caller's line on a pty, and a scripted caller on the other end of it. The four parts, for
// the tests that use them together.
#pragma once

#include "e2e/drop_staging.h"     // the node directory and its drop file
#include "e2e/pty_node.h"         // the door on a pty
#include "e2e/record_checks.h"    // the record files, dates and amounts
#include "e2e/scripted_caller.h"  // the caller's visit
