// SPDX-License-Identifier: MIT
// Replacing a file's whole content through a temporary file and a rename.
#include "platform/file_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <vector>

#include "platform/descriptor.h"

namespace ct {

namespace {

constexpr char kSuffixChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::size_t kSuffixLength = 8;

// ".HIGH15.ANS.x3Fq9aZb": the temporary file of a replacement of target.
std::string TemporaryPrefix(const std::string& target) {
  return "." + target + ".";
}

bool IsTemporaryName(const std::string& name, const std::string& target) {
  const std::string prefix = TemporaryPrefix(target);
  if (name.size() != prefix.size() + kSuffixLength || name.compare(0, prefix.size(), prefix) != 0) {
    return false;
  }
  return name.find_first_not_of(kSuffixChars, prefix.size()) == std::string::npos;
}

// A name no other file of the directory is likely to have.
std::string RandomSuffix() {
  static constexpr const char* kChars = kSuffixChars;
  unsigned char bytes[kSuffixLength] = {};
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    const auto seed = static_cast<unsigned>(::getpid()) ^ static_cast<unsigned>(::time(nullptr));
    for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(seed >> i);
  }
  std::string out;
  for (unsigned char b : bytes) out += kChars[b % (sizeof kSuffixChars - 1)];
  return out;
}

// The temporary file of a replacement, made in the directory's descriptor so that no link
// can move it elsewhere; removed again unless it was renamed into place. It is locked (a
// kernel lock, dropped however the process ends) from its creation until it is renamed or
// removed: a temporary file nobody holds locked was left by a process that died.
class TemporaryFile {
 public:
  TemporaryFile(int dirFd, const std::string& target) : dirFd_(dirFd) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string name = TemporaryPrefix(target) + RandomSuffix();
      fd_ =
          ::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd_ >= 0) {
        // Another replacement's sweep may have taken the new file for a dead process's in the
        // moment before it was locked: the lock waits for that sweep, and a file it removed
        // is given up for a new name. A file system without locks: nothing it holds is ever
        // taken for left behind.
        (void)::flock(fd_, LOCK_EX);
        struct stat st {};
        if (::fstat(fd_, &st) == 0 && st.st_nlink == 0) {
          ::close(fd_);
          fd_ = -1;
          continue;
        }
        name_ = name;
        return;
      }
      if (errno != EEXIST) return;
    }
  }
  ~TemporaryFile() {
    // Removed while still locked, so that no sweep takes it for a dead process's.
    if (!name_.empty()) ::unlinkat(dirFd_, name_.c_str(), 0);
    if (fd_ >= 0) ::close(fd_);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int fd() const { return fd_; }
  const std::string& name() const { return name_; }
  int Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }
  void Committed() { name_.clear(); }

 private:
  int dirFd_;
  int fd_ = -1;
  std::string name_;
};

// Removes the temporary files of target that a process killed in the middle of a
// replacement left in the directory: those of the door's user, or of handedTo (the owner a
// root replacement gives its new file), that no live process holds locked. Each is judged by
// its descriptor, and removed only while this process holds it.
void RemoveLeftTemporaries(int dirFd, const std::string& target, uid_t handedTo) {
  Descriptor listing(::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listing.valid()) return;
  DIR* dir = ::fdopendir(listing.get());
  if (dir == nullptr) return;
  (void)listing.Release();
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    if (IsTemporaryName(entry->d_name, target)) names.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  const uid_t me = ::geteuid();
  for (const std::string& name : names) {
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    Descriptor fd(::openat(dirFd, name.c_str(), O_RDONLY | kFlags));
    if (!fd.valid()) fd = Descriptor(::openat(dirFd, name.c_str(), O_WRONLY | kFlags));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0) continue;
    if (!S_ISREG(st.st_mode) || (st.st_uid != me && st.st_uid != handedTo) || st.st_nlink != 1) {
      continue;
    }
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
    // Still the file that was locked under that name: then it is removed.
    struct stat now {};
    if (::fstatat(dirFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (now.st_dev == st.st_dev && now.st_ino == st.st_ino) ::unlinkat(dirFd, name.c_str(), 0);
  }
}

// A data file is read and written, never run: no execute, set-id or sticky bit.
constexpr mode_t kDataBits = 0666;

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return kDataBits & ~mask;
}

// A root door that replaces another user's file hands it back to that user: the new file
// must not become root's because root wrote it.
int KeepOwner(int fd, const struct stat& old) {
  if (::geteuid() != 0) return 0;
  struct stat now {};
  if (::fstat(fd, &now) != 0) return errno;
  if (now.st_uid == old.st_uid && now.st_gid == old.st_gid) return 0;
  return ::fchown(fd, old.st_uid, old.st_gid) == 0 ? 0 : errno;
}

int WriteAllAt(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// A file system that cannot sync (some pseudo and read-only ones) has nothing to lose.
bool SyncFailed(int fd) {
  return ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS;
}

bool DirectoryRefuses(int err) {
  return err == EACCES || err == EPERM;
}

// The new content written over the old from its start, then the rest cut off: the file is
// never shorter than what it will hold until the new bytes are in.
ReplaceFailure RewriteInPlace(const WalkedPath& at, std::string_view content) {
  FileFailure failed;
  Descriptor fd(at.Open(O_WRONLY, 0, failed));
  if (!fd.valid()) return failed;
  const std::string& shown = at.path();
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return {errno, false, "cannot open " + shown};
  // Where the door may, a program's bits go before its content is changed; where it may
  // not, the kernel clears the set-id bits on the write of another user.
  if ((st.st_mode & ~kDataBits & 07777) != 0) (void)::fchmod(fd.get(), st.st_mode & kDataBits);
  if (const int err = WriteAllAt(fd.get(), content); err != 0) {
    return {err, false, "cannot write " + shown};
  }
  if (::ftruncate(fd.get(), static_cast<off_t>(content.size())) != 0 || SyncFailed(fd.get())) {
    return {errno, false, "cannot write " + shown};
  }
  if (const int err = fd.Close(); err != 0) return {err, false, "cannot write " + shown};
  return {};
}

}  // namespace

ReplaceFailure ReplaceFileContents(const std::string& path, std::string_view content,
                                   LockedDirectory locked) {
  const WalkedPath walked(path);
  if (!walked.ok()) {
    const FileFailure& f = walked.failure();
    return {f.err, false, f.err == EACCES ? f.what : "cannot find " + path};
  }
  return ReplaceFileContents(walked, content, locked);
}

ReplaceFailure ReplaceFileContents(const WalkedPath& at, std::string_view content,
                                   LockedDirectory locked) {
  if (!at.ok()) return at.failure();
  const std::string& target = at.path();
  const std::string& name = at.name();
  const int dirFd = at.dirFd();
  const bool exists = at.exists();
  const struct stat& old = at.objectStat();
  if (exists && !S_ISREG(old.st_mode)) {
    return {0, true, target + " is " + FileKindText(old.st_mode) + ", not a regular file"};
  }
  if (FileFailure refused = at.WriteRefusal(); refused.failed()) return refused;
  const mode_t mode = exists ? (old.st_mode & kDataBits) : NewFileMode();
  const bool inPlace = exists && locked == LockedDirectory::RewriteInPlace;

  // Root hands its new file to the old file's owner before the rename: a root node killed
  // after that left a temporary file of that owner's.
  const uid_t me = ::geteuid();
  RemoveLeftTemporaries(dirFd, name, exists && me == 0 ? old.st_uid : me);
  TemporaryFile temp(dirFd, name);
  if (temp.fd() < 0) {
    const int err = errno;
    if (inPlace && DirectoryRefuses(err)) return RewriteInPlace(at, content);
    return {err, false, "cannot create a file beside " + target};
  }
  const std::string tempShown = temp.name() + " beside " + target;
  if (const int err = WriteAllAt(temp.fd(), content); err != 0) {
    return {err, false, "cannot write " + tempShown};
  }
  if (exists) {
    if (const int err = KeepOwner(temp.fd(), old); err != 0) {
      return {err, false, "cannot give " + tempShown + " the owner of " + target};
    }
  }
  // After the owner: a change of owner may clear bits set before it.
  if (::fchmod(temp.fd(), mode) != 0) return {errno, false, "cannot set the mode of " + tempShown};
  if (SyncFailed(temp.fd())) return {errno, false, "cannot write " + tempShown};
  // Renamed while still open and locked, so that no sweep of another node removes it first.
  if (::renameat(dirFd, temp.name().c_str(), dirFd, name.c_str()) != 0) {
    const int err = errno;
    // A sticky directory lets no one but the file's owner replace it.
    if (inPlace && DirectoryRefuses(err)) return RewriteInPlace(at, content);
    return {err, false, "cannot replace " + target};
  }
  temp.Committed();
  if (const int err = temp.Close(); err != 0) return {err, false, "cannot write " + target};
  return {};
}

}  // namespace ct
