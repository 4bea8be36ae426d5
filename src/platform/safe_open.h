// SPDX-License-Identifier: MIT
// Opening the door's files without being led by another user's symbolic link, and only ever
// regular files: the door often runs as root, in directories other users can write to.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "platform/descriptor.h"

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

// A path walked from a directory descriptor one component at a time, each directory opened
// by descriptor (O_PATH, O_NOFOLLOW) from the one before, so that no component can be
// swapped for a link between a check and a use. A symbolic link on the way, the last
// component's included, is followed only where MayFollowLink allows it for the effective
// user, by reading it and walking its target on from the directory that holds it (from /
// when it is absolute); ELOOP past 40 links. Every use of the file (open, create, rename,
// unlink) is then made relative to the held directory, by the name the walk ended at; the
// name is never looked up from the path again.
class WalkedPath {
 public:
  explicit WalkedPath(const std::string& path);
  // name (a path of its own) walked on from the directory that `at` reached.
  WalkedPath(const WalkedPath& at, const std::string& name);
  WalkedPath(const WalkedPath&) = delete;
  WalkedPath& operator=(const WalkedPath&) = delete;

  // What stopped the walk: a refused link (EACCES, "will not follow the link ..."), a
  // missing directory, ELOOP; nothing when the walk reached the last name.
  const FileFailure& failure() const { return failure_; }
  bool ok() const { return !failure_.failed(); }
  const std::string& path() const { return path_; }
  // The directory that holds the last name (an O_PATH descriptor), and that name.
  int dirFd() const { return dir_.get(); }
  const std::string& name() const { return name_; }
  const struct stat& dirStat() const { return dirStat_; }
  // Whether the last name named something at the walk, and what (an O_PATH descriptor of it,
  // never a link).
  bool exists() const { return object_.valid(); }
  int objectFd() const { return object_.get(); }
  const struct stat& objectStat() const { return objectStat_; }

  // Opens the file the walk reached (flags as for open; O_CREAT makes it in the held
  // directory when it was absent), only when it is a regular file, never blocking on a FIFO.
  // A write is refused (EACCES) for a file with more than one name in a world-writable
  // directory; a file made here never gets an execute or set-id bit. The descriptor is
  // close-on-exec and blocking; -1 with failed filled in otherwise.
  int Open(int flags, mode_t mode, FileFailure& failed) const;
  // The refusal of a write to what the walk reached, as above; nothing when it may be written.
  FileFailure WriteRefusal() const;

 private:
  void Walk(int start, const std::string& path);
  FileFailure WriteRefusal(const struct stat& file) const;

  std::string path_;
  FileFailure failure_;
  Descriptor dir_{-1};
  std::string name_;
  Descriptor object_{-1};
  struct stat dirStat_ {};
  struct stat objectStat_ {};
};

// "a directory", "a FIFO", ...: what a path that is no regular file is.
std::string FileKindText(mode_t mode);

// Walks path and opens what it reached, as WalkedPath::Open; -1 with failed filled in.
int OpenRegularFile(const std::string& path, int flags, mode_t mode, FileFailure& failed);

}  // namespace ct
