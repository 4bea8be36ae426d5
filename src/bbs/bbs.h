// SPDX-License-Identifier: MIT
// The bbs room's face: the session record, the drop files and what start-up and the write-back
// do with them, the command line, the caller's line, the door server's pure parts, the trap.
#pragma once

// The one session record and the command line's words.
#include "bbs/command_line.h"
#include "bbs/door_session.h"

// The drop-file formats in one table, start-up's side of them, their shared reading rules and
// file access, the PCBoard records kept, and the write-back.
#include "bbs/door32.h"
#include "bbs/drop_file_io.h"
#include "bbs/drop_file_startup.h"
#include "bbs/drop_formats.h"
#include "bbs/drop_lines.h"
#include "bbs/pcboard.h"
#include "bbs/write_back.h"

// The caller's line as the door uses it.
#include "bbs/serial_port.h"

// The door server's BOARDS file and the rlogin handshake.
#include "bbs/board_list.h"
#include "bbs/rlogin_handshake.h"

// The fatal-error trap, its log and fault reports, and its 8x8 font.
#include "bbs/big_font.h"
#include "bbs/error_trap.h"
