// SPDX-License-Identifier: MIT
// Door start-up: command line, door configuration file, drop file, line opened.
#pragma once

namespace ct {

void DoorStartup();

}  // namespace ct
