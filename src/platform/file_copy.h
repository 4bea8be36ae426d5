// SPDX-License-Identifier: MIT
// A native file copy, in place of the command interpreter's COPY.
#pragma once

#include <string>

namespace ct {

// Copies the file from to the file to, or into to under from's own name when to is a
// directory. The new file appears whole or not at all, through no symbolic link the
// protected-links rule refuses and never in place of anything but a regular file. False
// when nothing was copied.
bool CopyFileNative(const std::string& from, const std::string& to);

}  // namespace ct
