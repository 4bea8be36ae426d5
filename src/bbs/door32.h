// Reader of DOOR32.SYS, the drop file of BBS software that hands its doors a socket.
#pragma once

namespace ct {

// Place number of the DOOR32.SYS reader (for its missing-file trap and its Overflow faults).
inline constexpr int kDoor32SysPlace = 110;

// Reads the DOOR32.SYS at session.dropFilePath into the session. The caller is always on a
// stream (FOSSIL-like mode): the handle of line 2 when start-up finds it an open socket,
// else the standard streams.
void ReadDoor32Sys();

}  // namespace ct
