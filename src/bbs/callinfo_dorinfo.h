// Readers of CALLINFO.BBS and DORINFOx.DEF.
#pragma once

namespace ct {

// Reads the CALLINFO.BBS at session.dropFilePath into the session.
void ReadCallInfoBbs();
// Reads the DORINFOx.DEF at session.dropFilePath; the x of its name is the node.
void ReadDorInfoDef();

}  // namespace ct
