// The door room's face: the door runtime the game runs on (output, input, prompts, start-up,
// exit, terminal detection, pictures) and the door server's side of a connection.
#pragma once

#include "door/art_canvas.h"
#include "door/colours.h"
#include "door/exit.h"
#include "door/input.h"
#include "door/output.h"
#include "door/prompts.h"
#include "door/rlogin_server.h"
#include "door/startup.h"
#include "door/terminal_detect.h"
