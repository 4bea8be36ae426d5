// SPDX-License-Identifier: MIT
// A small file that holds a secret, read through one descriptor after its owner-only mode has
// been checked on that same descriptor.
#pragma once

#include <cstddef>
#include <string>

namespace ct {

// What a private file holds, and its mode bits, as read through one descriptor.
struct PrivateFile {
  std::string bytes;
  unsigned mode = 0;       // the permission bits (07777) of the file that was read
  bool ownedHere = false;  // owned by this process's effective user or by root
};

// Reads path (the link rule and regular-file check of OpenRegularFile) up to maxBytes: true
// with file filled in, false with problem saying why (a longer file is refused, not cut).
bool ReadPrivateFile(const std::string& path, std::size_t maxBytes, PrivateFile& file,
                     std::string& problem);

// "" when a file of this mode keeps its secret (as ssh asks of keys: no access at all for the
// group or others, beyond the bits in tolerated), else why not.
std::string PrivateModeProblem(unsigned mode, unsigned tolerated = 0);

// "" when file may hold a secret: its mode as PrivateModeProblem asks, and owned here; else why
// not.
std::string PrivateFileProblem(const PrivateFile& file, unsigned tolerated = 0);

}  // namespace ct
