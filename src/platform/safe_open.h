// Opening the door's files without being led by another user's symbolic link, and only ever
// regular files: the door often runs as root, in directories other users can write to.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace ct {

// A file step that failed: errno, or a path that is there but is no regular file.
struct FileFailure {
  int err = 0;              // errno of the step that failed; 0 when nothing failed
  bool notRegular = false;  // the path names a directory, a device, a FIFO or a socket
  std::string what;         // the step, for the fault's text
  bool failed() const { return err != 0 || notRegular; }
};

// The kernel's protected-symlinks rule for one link, applied to every world-writable
// directory, sticky or not: it is followed when the directory holding it is not
// world-writable, when it belongs to the user following it, or when it belongs to the
// directory's owner. The door applies it itself, whatever
// fs.protected_symlinks says, and to writes that end in a rename as well.
bool MayFollowLink(const struct stat& link, const struct stat& dir, uid_t follower);

// path with every symbolic link in it (in any component, each link of a chain) replaced by
// what it names, where MayFollowLink allows it for the effective user; EACCES for a link it
// refuses (refused then names it), ELOOP past 40 links. The last component may be absent:
// the result then names the file to create. 0 on success.
int ResolveLinks(const std::string& path, std::string& resolved, std::string& refused);

// "a directory", "a FIFO", ...: what a path that is no regular file is.
std::string FileKindText(mode_t mode);

// Opens path (flags as for open, O_CREAT allowed) after ResolveLinks, never following a
// link at the end and never blocking on a FIFO, and only when it is a regular file. The
// descriptor is close-on-exec and blocking; -1 with failed filled in otherwise.
int OpenRegularFile(const std::string& path, int flags, mode_t mode, FileFailure& failed);

}  // namespace ct
