// SPDX-License-Identifier: MIT
// Writing the drop file back at the end of a caller run.
#pragma once

namespace ct {

struct DropFormat;

enum class WriteBackResult { Written, NothingToWrite, UnknownKind };

// Looks session.bbs.dropFileKind up in the table of formats and runs its write-back.
WriteBackResult WriteBackDropFile();

// The write-backs the table names. A text format's file is rebuilt from the session by its
// format and replaces the one that was read, in one step.
void WriteBackTextFile(const DropFormat& format);
// The PCBoard kinds: the kept records with the session's fields put into them, written in place.
void WriteBackPcboardSys(const DropFormat& format);
void WriteBackUsersSys(const DropFormat& format);

}  // namespace ct
