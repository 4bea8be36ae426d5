// SPDX-License-Identifier: MIT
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

// Empty pieces are dropped, so "/a//b/" gives "a" and "b". The leading slash is lost too, which is
// why ResolveLinks looks at the path's first character itself.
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

// An empty dir stands for the current directory, so the name stays relative; the root is handled
// apart to avoid "//name".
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
  // With no name left to remove, a relative path climbs by growing: "" becomes "..", then "../..".
  if (dir.empty() || EndsInDotDot(dir)) return Join(dir, "..");
  const std::size_t slash = dir.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : dir.substr(0, slash);
}

}  // namespace

// With a world-writable directory of uid 0 and follower 1000, links owned by 0 or 1000 are
// followed and one owned by 1001 is not.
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

// The text of the link linkFd holds (opened O_PATH | O_NOFOLLOW): 0, or why it cannot be read.
int ReadLinkTarget(int linkFd, std::string& target) {
  std::vector<char> buf(PATH_MAX);
  const ssize_t n = ::readlinkat(linkFd, "", buf.data(), buf.size());
  if (n < 0) return errno;
  if (n == 0 || static_cast<std::size_t>(n) >= buf.size()) return n == 0 ? ENOENT : ENAMETOOLONG;
  target.assign(buf.data(), static_cast<std::size_t>(n));
  return 0;
}

// Why an open of the file failed; a link met where the file was is refused, not looped on.
int OpenFailureErrno() {
  return errno == ELOOP ? EACCES : errno;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Where a walk starts: a copy of start, or, without one, the root or the working directory.
Descriptor StartAt(int start, const std::string& path) {
  Descriptor cur(start >= 0 ? ::fcntl(start, F_DUPFD_CLOEXEC, 0) : -1);
  if (start < 0) cur = OpenStart(path);
  return cur;
}

// The text of the path walked before path's first name, for the messages.
std::string TextBefore(int start, const std::string& whole, const std::string& path) {
  std::string done = start >= 0 ? whole.substr(0, whole.size() - path.size()) : "";
  if (!done.empty() && done.back() == '/') done.pop_back();
  if (start < 0 && path.front() == '/') done = "/";
  return done;
}

// The names to walk; a path of none names the directory it starts at.
std::deque<std::string> NamesToWalk(const std::string& path) {
  const std::vector<std::string> names = Components(path);
  std::deque<std::string> todo(names.begin(), names.end());
  if (todo.empty()) todo.emplace_back(".");
  return todo;
}

// "." or ".." from the directory cur: for "..", cur becomes its parent. 0, or why it cannot be
// opened.
int StepOver(const std::string& dots, Descriptor& cur, std::string& done) {
  if (dots != "..") return 0;
  Descriptor up(::openat(cur.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!up.valid()) return errno;
  cur = std::move(up);
  done = ParentOf(done);
  return 0;
}

// A descriptor of its own for the directory dirFd holds, and its status: 0, or the errno.
int DupDirectory(int dirFd, Descriptor& self, struct stat& st) {
  self = Descriptor(::fcntl(dirFd, F_DUPFD_CLOEXEC, 0));
  if (!self.valid() || ::fstat(self.get(), &st) != 0) return errno;
  return 0;
}

// The link linkFd (status linkStat), met in the directory cur, is followed: its target's names
// go to the front of todo, and an absolute target restarts cur and done at the root; links
// counts the links followed. 0, or why the walk ends; refused is set for a link that may not
// be followed.
int FollowLink(Descriptor& cur, std::string& done, std::deque<std::string>& todo, int& links,
               int linkFd, const struct stat& linkStat, uid_t follower, bool& refused) {
  if (++links > kMostLinks) return ELOOP;
  struct stat dir {};
  if (::fstat(cur.get(), &dir) != 0) return errno;
  if (!MayFollowLink(linkStat, dir, follower)) {
    refused = true;
    return EACCES;
  }
  std::string target;
  if (const int err = ReadLinkTarget(linkFd, target); err != 0) return err;
  if (target.front() == '/') {
    cur = OpenStart(target);
    if (!cur.valid()) return errno;
    done = "/";
  }
  const std::vector<std::string> parts = Components(target);
  todo.insert(todo.begin(), parts.begin(), parts.end());
  if (todo.empty()) todo.emplace_back(".");
  return 0;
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
  Descriptor cur = StartAt(start, path);
  if (!cur.valid()) return fail(errno, cannot);
  // The path walked so far as text, for the messages: it holds no link.
  std::string done = TextBefore(start, path_, path);
  std::deque<std::string> todo = NamesToWalk(path);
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
  while (!todo.empty()) {
    std::string name = std::move(todo.front());
    todo.pop_front();
    const bool last = todo.empty();
    if (name == "." || name == "..") {
      if (const int err = StepOver(name, cur, done); err != 0) return fail(err, cannot);
      if (!last) continue;
      // The path ends in a directory: it is its own last name.
      struct stat st {};
      Descriptor self(-1);
      if (const int dupErr = DupDirectory(cur.get(), self, st); dupErr != 0) {
        return fail(dupErr, cannot);
      }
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
      bool refused = false;
      const int err = FollowLink(cur, done, todo, links, next.get(), st, follower, refused);
      if (refused) return fail(err, "will not follow the link " + Join(done, name));
      if (err != 0) return fail(err, cannot);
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
      failed = {OpenFailureErrno(), false, cannot};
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
      failed = {OpenFailureErrno(), false, cannot};
      return -1;
    }
  }
  struct stat opened {};
  if (::fstat(fd.get(), &opened) != 0) {
    failed = {errno, false, cannot};
    return -1;
  }
  if (!S_ISREG(opened.st_mode)) return notRegular(opened.st_mode);
  if ((exists() || expected.st_ino != 0) && !SameFile(opened, expected)) {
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
