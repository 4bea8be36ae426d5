// Replacing a file's whole content through a temporary file and a rename.
#include "platform/file_replace.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/descriptor.h"

namespace ct {

namespace {

// A name no other file of the directory is likely to have.
std::string RandomSuffix() {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[8] = {};
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    const auto seed = static_cast<unsigned>(::getpid()) ^ static_cast<unsigned>(::time(nullptr));
    for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(seed >> i);
  }
  std::string out;
  for (unsigned char b : bytes) out += kChars[b % (sizeof kChars - 1)];
  return out;
}

// The temporary file of a replacement, made in the directory's descriptor so that no link
// can move it elsewhere; removed again unless it was renamed into place.
class TemporaryFile {
 public:
  TemporaryFile(int dirFd, const std::string& target) : dirFd_(dirFd) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string name = "." + target + "." + RandomSuffix();
      fd_ =
          ::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd_ >= 0) {
        name_ = name;
        return;
      }
      if (errno != EEXIST) return;
    }
  }
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!name_.empty()) ::unlinkat(dirFd_, name_.c_str(), 0);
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
ReplaceFailure RewriteInPlace(int dirFd, const std::string& name, const std::string& shown,
                              std::string_view content) {
  Descriptor fd(
      ::openat(dirFd, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) return {errno == ELOOP ? EACCES : errno, false, "cannot open " + shown};
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return {errno, false, "cannot open " + shown};
  if (!S_ISREG(st.st_mode)) {
    return {0, true, shown + " is " + FileKindText(st.st_mode) + ", not a regular file"};
  }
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
  std::string target, refused;
  if (const int err = ResolveLinks(path, target, refused); err != 0) {
    return {err, false,
            refused.empty() ? "cannot find " + path : "will not follow the link " + refused};
  }
  const std::size_t slash = target.rfind('/');
  const std::string dir =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);

  Descriptor dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (dirFd.get() < 0) return {errno, false, "cannot open the directory " + dir};
  struct stat old {};
  const bool exists = ::fstatat(dirFd.get(), name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (!exists && errno != ENOENT) return {errno, false, "cannot find " + target};
  // A link here now was put there after the check: it is not followed.
  if (exists && S_ISLNK(old.st_mode)) return {EACCES, false, "will not follow the link " + target};
  if (exists && !S_ISREG(old.st_mode)) {
    return {0, true, target + " is " + FileKindText(old.st_mode) + ", not a regular file"};
  }
  const mode_t mode = exists ? (old.st_mode & kDataBits) : NewFileMode();
  const bool inPlace = exists && locked == LockedDirectory::RewriteInPlace;

  TemporaryFile temp(dirFd.get(), name);
  if (temp.fd() < 0) {
    const int err = errno;
    if (inPlace && DirectoryRefuses(err)) return RewriteInPlace(dirFd.get(), name, target, content);
    return {err, false, "cannot create a file beside " + target};
  }
  const std::string tempShown = dir + "/" + temp.name();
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
  if (const int err = temp.Close(); err != 0) return {err, false, "cannot write " + tempShown};
  if (::renameat(dirFd.get(), temp.name().c_str(), dirFd.get(), name.c_str()) != 0) {
    const int err = errno;
    // A sticky directory lets no one but the file's owner replace it.
    if (inPlace && DirectoryRefuses(err)) return RewriteInPlace(dirFd.get(), name, target, content);
    return {err, false, "cannot replace " + target};
  }
  temp.Committed();
  return {};
}

}  // namespace ct
