// SPDX-License-Identifier: MIT
// The door room's face: the door runtime the game runs on (output, input, prompts, start-up,
// exit, terminal detection, pictures) and the door server's side of a connection.
#pragma once

#include <string>

#include "bbs/bbs.h"
#include "door/art_canvas.h"
#include "door/colours.h"
#include "door/exit.h"
#include "door/input.h"
#include "door/output.h"
#include "door/prompts.h"
#include "door/rlogin_server.h"
#include "door/startup.h"
#include "door/terminal_detect.h"
#include "platform/parts.h"

namespace ct {

// The trap under the door's name: what the game's entry calls. The work is done below, by the
// bbs room's trap.
[[noreturn]] inline void DoorErrorTrap(int code, int location, const std::string& detail = "") {
  ErrorTrap(code, location, detail);
}

}  // namespace ct
