// SPDX-License-Identifier: MIT
// Start-up's side of the drop files: finding and reading each file, handing its bytes to
// the format's parse, and the messages, waits and traps of a file that cannot be used.
#pragma once

#include "bbs/drop_fields.h"
#include "bbs/drop_formats.h"

namespace ct {

// Returns when session.startup.dropFilePath names a file; otherwise shows "Error reading
// System File!!" on the local screen (and standard error) and ends in the trap with code 53.
void CheckDropFile(int place);

// The clock and the drop file's name as a parse takes them.
DropContext DropContextNow();

// Puts a parse's fields into the session, what the BBS said and the drop file's pass-through
// (nothing of the runtime's state); a fault it met is raised from here.
void TakeParsed(ParsedDrop parsed);

// A text format's reader, as the table of formats names it: the file at
// session.startup.dropFilePath, as far as the format's lines go, through its parse into the
// session.
void ReadTextDropFile(const DropFormat& format, const DropConfig& config);
// USERINFO.DAT with the DOOR.SYS Wildcat! writes beside it: both are read, USERINFO.DAT last.
void ReadUserInfoDatWithDoorSys(const DropFormat& format, const DropConfig& config);
// GTUSER.BBS with the port and node of the configuration's lines 5 and 6 (at least 1 each).
void ReadGtUserBbsWithConfig(const DropFormat& format, const DropConfig& config);
// The PCBoard kinds' readers below, in the table's form.
void ReadPcboardSysFormat(const DropFormat& format, const DropConfig& config);
void ReadUsersSysFormat(const DropFormat& format, const DropConfig& config);

// Each reads the drop file at session.startup.dropFilePath into the session.
void ReadDoorSys();
// Its values replace those of the DOOR.SYS read before it.
void ReadUserInfoDat();
void ReadCallInfoBbs();
// The x of DORINFOx.DEF is the node.
void ReadDorInfoDef();
void ReadSfDoorsDat();
void ReadGtUserBbs();
void ReadTriBbsSys();
// The caller is always on a stream (FOSSIL-like mode): the handle of line 2 when start-up
// finds it an open socket, else the standard streams.
void ReadDoor32Sys();
// PCBOARD.SYS, then PCBOARD.DAT and the caller's USERS record; the raw records are kept in
// the session's PcboardFields for the write-back.
void ReadPcboardSys();
// USERS.SYS with the PCBOARD.SYS beside it, PCBOARD.DAT and the caller's USERS record.
void ReadUsersSys();
// PCBOARD.DAT (PCBDAT, else beside the drop file): the USERS path and the sysop flag.
void ReadPcboardDat();

}  // namespace ct
