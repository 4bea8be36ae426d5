// Paths walked by descriptor under the link rule, and regular-only opens.
#include "platform/safe_open.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <vector>

namespace ct {

namespace {

// The kernel's own limit on the links of one lookup.
constexpr int kMostLinks = 40;

std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t pos = 0;
  while (pos < path.size()) {
    const std::size_t slash = path.find('/', pos);
    const std::size_t end = slash == std::string::npos ? path.size() : slash;
    if (end > pos) parts.push_back(path.substr(pos, end - pos));
    pos = end + 1;
  }
  return parts;
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir == "/") return "/" + name;
  return dir + "/" + name;
}

bool EndsInDotDot(const std::string& path) {
  return path == ".." || (path.size() >= 3 && path.compare(path.size() - 3, 3, "/..") == 0);
}

// The directory above a path that holds no links, so that ".." may be taken by its text.
std::string ParentOf(const std::string& dir) {
  if (dir == "/") return dir;
  if (dir.empty() || EndsInDotDot(dir)) return Join(dir, "..");
  const std::size_t slash = dir.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : dir.substr(0, slash);
}

}  // namespace

bool MayFollowLink(const struct stat& link, const struct stat& dir, uid_t follower) {
  // The kernel spares world-writable directories without the sticky bit, but a link planted
  // there would still point the door's write at a file of the door's user: they are held to
  // the same rule.
  if ((dir.st_mode & S_IWOTH) == 0) return true;
  if (link.st_uid == follower) return true;
  return link.st_uid == dir.st_uid;
}

namespace {

constexpr int kPathFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;

Descriptor OpenStart(const std::string& path) {
  return Descriptor(
      ::open(!path.empty() && path.front() == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
}

}  // namespace

WalkedPath::WalkedPath(const std::string& path) : path_(path) {
  Walk(-1, path);
}

WalkedPath::WalkedPath(const WalkedPath& at, const std::string& name)
    : path_(Join(at.path(), name)) {
  if (!at.ok()) {
    failure_ = at.failure();
    return;
  }
  if (!at.exists() || !S_ISDIR(at.objectStat().st_mode)) {
    failure_ = {ENOTDIR, false, "cannot open " + path_};
    return;
  }
  Walk(at.objectFd(), name);
}

void WalkedPath::Walk(int start, const std::string& path) {
  const auto fail = [&](int err, const std::string& what) { failure_ = {err, false, what}; };
  const std::string cannot = "cannot open " + path_;
  if (path.empty()) return fail(ENOENT, cannot);
  Descriptor cur(start >= 0 ? ::fcntl(start, F_DUPFD_CLOEXEC, 0) : -1);
  if (start < 0) cur = OpenStart(path);
  if (!cur.valid()) return fail(errno, cannot);
  // The path walked so far as text, for the messages: it holds no link.
  std::string done = start >= 0 ? path_.substr(0, path_.size() - path.size()) : "";
  if (!done.empty() && done.back() == '/') done.pop_back();
  if (start < 0 && path.front() == '/') done = "/";
  const std::vector<std::string> first = Components(path);
  std::deque<std::string> todo(first.begin(), first.end());
  const uid_t follower = ::geteuid();
  int links = 0;
  // The last name reached: cur holds it, object_ what it names (absent: invalid).
  const auto reached = [&](std::string name, Descriptor object, const struct stat& st) {
    if (::fstat(cur.get(), &dirStat_) != 0) return fail(errno, cannot);
    dir_ = std::move(cur);
    name_ = std::move(name);
    object_ = std::move(object);
    objectStat_ = st;
  };
  if (todo.empty()) todo.push_back(".");
  while (!todo.empty()) {
    std::string name = std::move(todo.front());
    todo.pop_front();
    const bool last = todo.empty();
    if (name == "." || name == "..") {
      if (name == "..") {
        Descriptor up(::openat(cur.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!up.valid()) return fail(errno, cannot);
        cur = std::move(up);
        done = ParentOf(done);
      }
      if (!last) continue;
      // The path ends in a directory: it is its own last name.
      struct stat st {};
      Descriptor self(::fcntl(cur.get(), F_DUPFD_CLOEXEC, 0));
      if (!self.valid() || ::fstat(self.get(), &st) != 0) return fail(errno, cannot);
      return reached(".", std::move(self), st);
    }
    Descriptor next(::openat(cur.get(), name.c_str(), kPathFlags));
    if (!next.valid()) {
      if (errno == ENOENT && last) return reached(std::move(name), Descriptor(-1), {});
      return fail(errno, cannot);
    }
    struct stat st {};
    if (::fstat(next.get(), &st) != 0) return fail(errno, cannot);
    if (S_ISLNK(st.st_mode)) {
      if (++links > kMostLinks) return fail(ELOOP, cannot);
      struct stat dir {};
      if (::fstat(cur.get(), &dir) != 0) return fail(errno, cannot);
      if (!MayFollowLink(st, dir, follower)) {
        return fail(EACCES, "will not follow the link " + Join(done, name));
      }
      std::vector<char> buf(PATH_MAX);
      const ssize_t n = ::readlinkat(next.get(), "", buf.data(), buf.size());
      if (n < 0) return fail(errno, cannot);
      if (n == 0 || static_cast<std::size_t>(n) >= buf.size()) {
        return fail(n == 0 ? ENOENT : ENAMETOOLONG, cannot);
      }
      const std::string target(buf.data(), static_cast<std::size_t>(n));
      if (target.front() == '/') {
        cur = OpenStart(target);
        if (!cur.valid()) return fail(errno, cannot);
        done = "/";
      }
      const std::vector<std::string> parts = Components(target);
      todo.insert(todo.begin(), parts.begin(), parts.end());
      if (todo.empty()) todo.push_back(".");
      continue;
    }
    if (last) return reached(std::move(name), std::move(next), st);
    if (!S_ISDIR(st.st_mode)) return fail(ENOTDIR, cannot);
    cur = std::move(next);
    done = Join(done, name);
  }
}

FileFailure WalkedPath::WriteRefusal() const {
  return exists() ? WriteRefusal(objectStat_) : FileFailure{};
}

FileFailure WalkedPath::WriteRefusal(const struct stat& file) const {
  // Anyone may have made a second name for any file the door's user can write, its own
  // included, in a directory anyone may write in (where the kernel's protected_hardlinks is
  // off): writing through that name would write the other file. No file of the door's has
  // more than one name.
  if (S_ISREG(file.st_mode) && file.st_nlink > 1 && (dirStat_.st_mode & S_IWOTH) != 0) {
    return {EACCES, false, "will not write " + path_ + ", a file with more than one name"};
  }
  return {};
}

int WalkedPath::Open(int flags, mode_t mode, FileFailure& failed) const {
  if (!ok()) {
    failed = failure_;
    return -1;
  }
  const std::string cannot = "cannot open " + path_;
  const auto notRegular = [&](mode_t m) {
    failed = {0, true, path_ + " is " + FileKindText(m) + ", not a regular file"};
    return -1;
  };
  const int openFlags =
      (flags & ~(O_CREAT | O_EXCL)) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  Descriptor fd(-1);
  struct stat expected = objectStat_;
  if (!exists()) {
    if ((flags & O_CREAT) == 0) {
      failed = {ENOENT, false, cannot};
      return -1;
    }
    // A file the door makes is data: never an execute or set-id bit, whatever was asked.
    fd = Descriptor(::openat(dir_.get(), name_.c_str(), openFlags | O_CREAT | O_EXCL, mode & 0666));
    if (!fd.valid() && errno != EEXIST) {
      failed = {errno == ELOOP ? EACCES : errno, false, cannot};
      return -1;
    }
  }
  if (!fd.valid()) {
    // Made by someone else since the walk, it is taken only as what it is now.
    Descriptor late(-1);
    int object = objectFd();
    if (!exists()) {
      late = Descriptor(::openat(dir_.get(), name_.c_str(), kPathFlags));
      if (!late.valid() || ::fstat(late.get(), &expected) != 0) {
        failed = {errno, false, cannot};
        return -1;
      }
      object = late.get();
    }
    if (S_ISLNK(expected.st_mode)) {
      failed = {EACCES, false, "will not follow the link " + path_};
      return -1;
    }
    // Refused before the open: opening a device can do something by itself.
    if (!S_ISREG(expected.st_mode)) return notRegular(expected.st_mode);
    if ((flags & O_ACCMODE) != O_RDONLY) {
      if (const FileFailure refused = WriteRefusal(expected); refused.failed()) {
        failed = refused;
        return -1;
      }
    }
    // The file the walk holds is opened again through its descriptor, never by its name.
    const std::string self = "/proc/self/fd/" + std::to_string(object);
    fd = Descriptor(::open(self.c_str(), openFlags & ~O_NOFOLLOW));
    if (!fd.valid() && (errno == ENOENT || errno == ENOTDIR)) {
      // No /proc: by its name in the held directory, and checked to be the same file below.
      fd = Descriptor(::openat(dir_.get(), name_.c_str(), openFlags));
    }
    if (!fd.valid()) {
      failed = {errno == ELOOP ? EACCES : errno, false, cannot};
      return -1;
    }
  }
  struct stat opened {};
  if (::fstat(fd.get(), &opened) != 0) {
    failed = {errno, false, cannot};
    return -1;
  }
  if (!S_ISREG(opened.st_mode)) return notRegular(opened.st_mode);
  if ((exists() || expected.st_ino != 0) &&
      (opened.st_dev != expected.st_dev || opened.st_ino != expected.st_ino)) {
    failed = {EAGAIN, false, path_ + " changed while it was opened"};
    return -1;
  }
  const int fl = ::fcntl(fd.get(), F_GETFL);
  if (fl >= 0) (void)::fcntl(fd.get(), F_SETFL, fl & ~O_NONBLOCK);
  return fd.Release();
}

std::string FileKindText(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "not a file";
}

int OpenRegularFile(const std::string& path, int flags, mode_t mode, FileFailure& failed) {
  const WalkedPath walked(path);
  return walked.Open(flags, mode, failed);
}

}  // namespace ct
