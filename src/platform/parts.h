// SPDX-License-Identifier: MIT
// The platform room's face beside the Platform interface (platform/platform.h): the Linux
// adapters behind it and the parts the rooms above use directly.
#pragma once

#include "platform/platform.h"

// The Linux platform, the caller's line on a tty or the standard streams, the sysop's terminal.
#include "platform/posix_platform.h"
#include "platform/posix_serial_line.h"
#include "platform/posix_terminal.h"

// The local screen: the 80x25 model, its console and mirrors, ANSI, keys, CP437.
#include "platform/ansi_parser.h"
#include "platform/cp437.h"
#include "platform/key_decoder.h"
#include "platform/local_console.h"
#include "platform/screen_model.h"
#include "platform/screen_watch.h"

// The caller's bytes on their way in, and the carrier-loss notification.
#include "platform/caller_codec.h"
#include "platform/caller_input.h"
#include "platform/carrier_event.h"

// Files: descriptors, the walked open, whole-file replace and copy, secrets, bounded locks,
// and who the door runs as.
#include "platform/descriptor.h"
#include "platform/file_copy.h"
#include "platform/file_replace.h"
#include "platform/lock_wait.h"
#include "platform/private_file.h"
#include "platform/safe_open.h"
#include "platform/user_access.h"

// Processes and waits: signals, the sysop's shell, the local pause, a connection out, the
// monotonic clock of the adapters.
#include "platform/local_wait.h"
#include "platform/shell_command.h"
#include "platform/signals.h"
#include "platform/socket_connect.h"
#include "platform/steady_clock.h"
