// SPDX-License-Identifier: MIT
// Who the door runs as, and what that user may do with a directory or file, for the messages
// that tell a sysop whose permission is missing.
#pragma once

#include <string>

namespace ct {

// The effective user as a sysop reads it: "bbs (uid 998)", or "uid 998" when it has no name.
std::string EffectiveUserText();
// The effective user's name, or its number when it has none (for a chown command).
std::string EffectiveUserName();
// The path as an absolute one, links left as they are ("." is the working directory).
std::string AbsolutePathText(const std::string& path);

// What the effective user may do with path, as the kernel answers for that user.
struct PathAccess {
  bool exists = false;
  bool isDirectory = false;
  bool readable = false;
  bool writable = false;  // for a directory: files may be made and replaced in it
};
PathAccess AccessOf(const std::string& path);

}  // namespace ct
