// Readers of DOOR.SYS and of the USERINFO.DAT that Wildcat! writes beside it.
#pragma once

namespace ct {

// Reads the DOOR.SYS at session.dropFilePath into the session.
void ReadDoorSys();
// Reads the USERINFO.DAT at session.dropFilePath; its values replace those of DOOR.SYS.
void ReadUserInfoDat();

}  // namespace ct
