// Readers of SFDOORS.DAT, GTUSER.BBS and TRIBBS.SYS.
#pragma once

namespace ct {

// Each reads the file at session.dropFilePath into the session.
void ReadSfDoorsDat();
void ReadGtUserBbs();
void ReadTriBbsSys();

}  // namespace ct
