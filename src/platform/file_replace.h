// SPDX-License-Identifier: MIT
// Replacing a file's whole content in one step, so that no reader ever sees half of it.
#pragma once

#include <string>
#include <string_view>

#include "platform/safe_open.h"

namespace ct {

using ReplaceFailure = FileFailure;

// What to do when the file's directory takes no new file but the file itself may be written
// (a door run as another user than the BBS that owns the node directory).
enum class LockedDirectory { Fail, RewriteInPlace };

// The content goes to a temporary file in the same directory, is synced, and is renamed over
// the file. A symbolic link is followed, and its target replaced so that the link stays, only
// where the protected-links rule allows it (MayFollowLink); a path that is no regular file
// is never replaced. The file keeps the read and write bits of its mode (never an execute,
// set-id or sticky bit), and, replaced by root, its owner and group; a new one gets the
// usual read and write bits. Nothing is left behind on failure. With RewriteInPlace, a file
// whose directory refuses the temporary file or the rename is truncated, written and synced
// where it is instead. The temporary file is locked while it lives; temporary files of the
// same file that no live process holds (a node killed in the middle) are removed first.
ReplaceFailure ReplaceFileContents(const std::string& path, std::string_view content,
                                   LockedDirectory locked = LockedDirectory::Fail);
// The same for a path already walked.
ReplaceFailure ReplaceFileContents(const WalkedPath& at, std::string_view content,
                                   LockedDirectory locked = LockedDirectory::Fail);

}  // namespace ct
