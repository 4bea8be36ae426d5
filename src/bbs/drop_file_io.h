// SPDX-License-Identifier: MIT
// Whole-file and record access for the drop files the door reads and writes back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/parts.h"

namespace ct {

// A failed file step as the trap's fault: a path that is no regular file is Path/File Access
// Error (75), anything else the code of its errno.
[[noreturn]] void RaiseFileFailure(const FileFailure& failed, int place);

// Start-up reads call this between pieces: after SIGHUP, SIGTERM, SIGINT or a hang-up the
// run ends (through the carrier-loss exit once that is armed) instead of reading on.
void EndStartupReadOnHangUp();

// Up to maxBytes from the start of the file; a file that cannot be opened or read raises
// the fault for its errno with place, one that is not a regular file fault 75. A symbolic
// link is followed only where the protected-links rule allows it.
std::string ReadFileStart(const std::string& path, std::size_t maxBytes, int place);
// The same, but nothing when the file cannot be opened (a path that is there but is no
// regular file is still fault 75).
std::optional<std::string> ReadFileStartIfPresent(const std::string& path, std::size_t maxBytes,
                                                  int place);
// size bytes at offset; nothing when the file holds fewer bytes there. Faults as above.
std::optional<std::string> ReadWholeRecord(const std::string& path, std::int64_t offset,
                                           std::size_t size, int place);

// Writes bytes at offset of an existing file, in place; the file is never created.
void WriteInPlace(const std::string& path, std::int64_t offset, std::string_view bytes, int place);

// Replaces the file's content as one step: the text goes to a temporary file in the same
// directory, which is then renamed over it, so a reader sees the old file or the new one,
// never half of one. A symbolic link is followed, its target replaced, only where the
// protected-links rule allows it; a path that is no regular file is never replaced (fault 75).
// The file keeps the read and write bits of its mode and, replaced by root, its owner; a new
// one gets the usual read and write bits. Where the directory
// takes no new file but the file may be written, it is rewritten in place and synced.
void ReplaceFileContent(const std::string& path, std::string_view content, int place);

}  // namespace ct
