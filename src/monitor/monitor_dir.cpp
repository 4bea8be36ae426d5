// SPDX-License-Identifier: MIT
// The monitor directory walked to by descriptor, its owner and mode rules, and its names used
// only relative to it.
#include "monitor/monitor_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "monitor/monitor_link.h"

namespace ct {

namespace {

constexpr char kLockName[] = ".lock";
constexpr int kPlaceFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;

std::string Octal(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// dir as the directory that holds it and its own name in there; the name is empty when dir
// has none of its own ("/", ".", "..", or a path ending in one of them).
void SplitLast(const std::string& dir, std::string& parent, std::string& name) {
  std::string trimmed = dir;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const std::size_t slash = trimmed.rfind('/');
  name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
  if (slash == std::string::npos) {
    parent = ".";
  } else {
    parent = slash == 0 ? "/" : trimmed.substr(0, slash);
  }
  if (name.empty() || name == "." || name == "..") {
    parent = trimmed;
    name.clear();
  }
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Why a walk stopped, as one line.
std::string WalkFailure(const FileFailure& failure) {
  return failure.what + ": " + std::strerror(failure.err != 0 ? failure.err : ENOTDIR);
}

}  // namespace

MonitorDir::MonitorDir(const std::string& dir, uid_t uid, MonitorDirUse use) : path_(dir) {
  std::string parentPath, name;
  SplitLast(dir, parentPath, name);
  // The directory that holds it, walked to under the link rule; the directory itself is then
  // opened from there without following a link, so that a link in its place is seen.
  const WalkedPath parent(parentPath);
  if (!parent.ok() || !parent.exists() || !S_ISDIR(parent.objectStat().st_mode)) {
    const FileFailure failure = parent.ok() ? FileFailure{parent.exists() ? ENOTDIR : ENOENT, false,
                                                          "cannot open " + parentPath}
                                            : parent.failure();
    missing_ = failure.err == ENOENT;
    if (missing_ && use == MonitorDirUse::Offer) {
      error_ = dir + ": cannot be created: " + std::strerror(ENOENT);
    } else if (missing_) {
      error_ = dir + " does not exist: no node offers its screen";
    } else {
      error_ = dir + ": " + WalkFailure(failure);
    }
    return;
  }
  const int at = parent.objectFd();
  const char* leaf = name.empty() ? "." : name.c_str();
  Descriptor held(::openat(at, leaf, kPlaceFlags));
  if (!held.valid() && errno == ENOENT && !name.empty()) {
    if (use != MonitorDirUse::Offer) {
      missing_ = true;
      error_ = dir + " does not exist: no node offers its screen";
      return;
    }
    if (::mkdirat(at, leaf, 0700) != 0 && errno != EEXIST) {
      error_ = dir + ": cannot be created: " + std::strerror(errno);
      return;
    }
    held = Descriptor(::openat(at, leaf, kPlaceFlags));
  }
  struct stat st {};
  if (!held.valid() || ::fstat(held.get(), &st) != 0) {
    error_ = dir + ": " + std::strerror(errno);
    return;
  }
  if (S_ISLNK(st.st_mode)) {
    error_ = dir + " is a symbolic link: refused";
    return;
  }
  if (!S_ISDIR(st.st_mode)) {
    error_ = dir + " is not a directory: refused";
    return;
  }
  // Another user may have made the default directory first: only one the sysop named is
  // taken from somebody else, and only by root.
  const bool ownerOk = st.st_uid == uid || (use == MonitorDirUse::WatchNamed && uid == 0);
  if (!ownerOk) {
    error_ = dir + " belongs to uid " + std::to_string(st.st_uid) + ", not " + std::to_string(uid) +
             ": refused";
    if (use == MonitorDirUse::Watch && uid == 0) {
      error_ += " (to watch that user's nodes, name the directory in CHERRY_MONITOR_DIR)";
    }
    return;
  }
  owner_ = st.st_uid;
  if ((st.st_mode & 077) != 0) {
    error_ = dir + " has mode " + Octal(st.st_mode) + "; it must be 0700: refused";
    return;
  }
  dir_ = std::move(held);
  // bind and connect take a path, never a directory descriptor: the held directory is named
  // through /proc, which resolves to the descriptor itself whatever has been renamed since.
  const std::string self = "/proc/self/fd/" + std::to_string(dir_.get());
  struct stat viaProc {};
  if (::stat(self.c_str(), &viaProc) == 0 && SameFile(viaProc, st)) procPath_ = self;
}

std::vector<std::string> MonitorDir::Names() const {
  std::vector<std::string> names;
  // A descriptor of its own to read from: the held one is only a place (O_PATH), and a
  // listing's offset is never shared with it.
  Descriptor listing(::openat(dir_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listing.valid()) return names;
  DIR* entries = ::fdopendir(listing.get());
  if (entries == nullptr) return names;
  (void)listing.Release();
  while (const dirent* entry = ::readdir(entries)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(entries);
  return names;
}

bool MonitorDir::Stat(const std::string& name, struct stat& st) const {
  return dir_.valid() && ::fstatat(dir_.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

std::string MonitorDir::SocketAddress(const std::string& name) const {
  // Without /proc only the path is left: it is looked up again, so a directory on the way that
  // another user owns could then lead it elsewhere. Every Linux system the door runs on has
  // /proc; this is for a chroot that lacks it.
  std::string address = (procPath_.empty() ? path_ : procPath_) + "/" + name;
  if (address.size() >= sizeof(sockaddr_un{}.sun_path)) return {};
  return address;
}

int MonitorDir::Connect(const std::string& name, bool nonBlocking) const {
  const std::string address = SocketAddress(name);
  if (!dir_.valid() || address.empty()) {
    errno = dir_.valid() ? ENAMETOOLONG : EBADF;
    return -1;
  }
  return ConnectMonitorSocket(address, nonBlocking);
}

bool MonitorDir::RemoveSocket(const std::string& name, const struct stat& expected) const {
  struct stat now {};
  if (!Stat(name, now) || !S_ISSOCK(now.st_mode) || !SameFile(now, expected)) return false;
  if (!owner_ || !MonitorNodeTrusted(now.st_uid, *owner_)) return false;
  // The name is removed from the held directory, whatever its path leads to by now.
  return ::unlinkat(dir_.get(), name.c_str(), 0) == 0;
}

std::string CheckMonitorDirectory(const std::string& dir, uid_t uid, MonitorDirUse use,
                                  uid_t* owner) {
  const MonitorDir checked(dir, uid, use);
  if (owner != nullptr && checked.owner()) *owner = *checked.owner();
  return checked.error();
}

MonitorDirLock::MonitorDirLock(const MonitorDir& dir) {
  if (dir.fd() < 0) {
    errno = EBADF;
    return;
  }
  // Made in the held directory, never through a link, and never a FIFO waited on.
  fd_ = ::openat(dir.fd(), kLockName,
                 O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd_ < 0) return;
  // Waited for only when no other user can hold it: the file is this user's and shut to
  // everyone else. Root's monitor in a node user's directory, or anyone in a file left open
  // to others, takes it only if it is free now; a holder is then taken for a live node.
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int err = S_ISREG(st.st_mode) ? errno : EINVAL;
    ::close(fd_);
    fd_ = -1;
    errno = err;
    return;
  }
  const bool othersMayHold = st.st_uid != ::geteuid() || (st.st_mode & 077) != 0;
  int r;
  do {
    r = ::flock(fd_, LOCK_EX | (othersMayHold ? LOCK_NB : 0));
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    const int err = errno;
    ::close(fd_);
    fd_ = -1;
    errno = err;
  }
}

MonitorDirLock::~MonitorDirLock() {
  if (fd_ >= 0) ::close(fd_);  // closing lets the lock go
}

}  // namespace ct
