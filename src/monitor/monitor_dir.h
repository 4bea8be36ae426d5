// SPDX-License-Identifier: MIT
// The monitor directory held by descriptor: walked to once, checked on what was opened, and every
// socket and lock file in it listed, bound, connected to and removed relative to it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/parts.h"

namespace ct {

enum class MonitorDirUse {
  Offer,       // a node: created (mode 0700) when missing; must be uid's own
  Watch,       // a monitor in the default directory: must exist and be uid's own
  WatchNamed,  // a monitor in a directory the sysop named: uid's own, or any user's for root
};

// The directory of the node sockets, reached by walking its path from a directory descriptor
// under the link rule, the directory itself never taken through a link, and held open. Its
// checks are made on what was opened; every name in it is then reached from the held
// descriptor, so that whoever owns a directory on the way (or this one) cannot swap a
// component and lead a removal, a bind or a connect into another directory.
class MonitorDir {
 public:
  MonitorDir(const std::string& dir, uid_t uid, MonitorDirUse use);
  MonitorDir(const MonitorDir&) = delete;
  MonitorDir& operator=(const MonitorDir&) = delete;

  // Empty when the directory is fit to hold node sockets: a real directory (no symbolic link)
  // of the right owner that neither group nor others may enter. Otherwise the one-line reason.
  const std::string& error() const { return error_; }
  bool ok() const { return error_.empty(); }
  // The directory, or one on its way, does not exist (a monitor creates nothing).
  bool missing() const { return missing_; }
  // The directory's owner, once that is known.
  std::optional<uid_t> owner() const { return owner_; }
  const std::string& path() const { return path_; }
  int fd() const { return dir_.get(); }
  // The path of name in the directory, for the messages.
  std::string PathOf(const std::string& name) const { return path_ + "/" + name; }

  // The names in the directory, "." and ".." left out.
  std::vector<std::string> Names() const;
  // What name is in the directory, never a link followed; false when nothing is there.
  bool Stat(const std::string& name, struct stat& st) const;
  // The address bind and connect take for name, resolved through the held descriptor; empty
  // when it does not fit a socket address.
  std::string SocketAddress(const std::string& name) const;
  // Connects to the socket name; -1 with errno set when it cannot.
  int Connect(const std::string& name, bool nonBlocking) const;
  // Removes name only while it is still the socket found before (expected), made by the
  // directory's owner, the one user whose nodes are trusted in it. True when it went.
  bool RemoveSocket(const std::string& name, const struct stat& expected) const;

 private:
  std::string path_;
  std::string error_;
  bool missing_ = false;
  std::optional<uid_t> owner_;
  Descriptor dir_{-1};
  std::string procPath_;  // /proc/self/fd/N of the held directory; empty where /proc is absent
};

// MonitorDir's verdict on dir for uid: empty when fit, else the reason. owner, when given, is
// set to the directory's owner once that is known.
std::string CheckMonitorDirectory(const std::string& dir, uid_t uid, MonitorDirUse use,
                                  uid_t* owner = nullptr);

// Takes the directory's lock file for the life of the object, so that choosing, binding
// and removing socket names never races another node or monitor. It waits for the lock only
// when no other user can hold it; otherwise a lock held now is not held() (never blocked on).
class MonitorDirLock {
 public:
  explicit MonitorDirLock(const MonitorDir& dir);
  ~MonitorDirLock();
  MonitorDirLock(const MonitorDirLock&) = delete;
  MonitorDirLock& operator=(const MonitorDirLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace ct
