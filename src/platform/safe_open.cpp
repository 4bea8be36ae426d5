// Link-checked, regular-only opens.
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

bool ReadLink(const std::string& path, std::string& target) {
  std::vector<char> buf(PATH_MAX);
  const ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
  if (n < 0) return false;
  // readlink cuts a long target without an error, so a full buffer counts as too long.
  if (static_cast<std::size_t>(n) >= buf.size()) {
    errno = ENAMETOOLONG;
    return false;
  }
  target.assign(buf.data(), static_cast<std::size_t>(n));
  return true;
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

int ResolveLinks(const std::string& path, std::string& resolved, std::string& refused) {
  refused.clear();
  if (path.empty()) return ENOENT;
  const std::vector<std::string> first = Components(path);
  std::deque<std::string> todo(first.begin(), first.end());
  std::string done = path.front() == '/' ? "/" : "";
  const uid_t follower = ::geteuid();
  int links = 0;
  while (!todo.empty()) {
    const std::string name = std::move(todo.front());
    todo.pop_front();
    if (name == ".") continue;
    if (name == "..") {
      done = ParentOf(done);
      continue;
    }
    const std::string next = Join(done, name);
    struct stat st {};
    if (::lstat(next.c_str(), &st) != 0) {
      // Only the last name may be missing, so that a file yet to be created still resolves.
      if (errno == ENOENT && todo.empty()) {
        resolved = next;
        return 0;
      }
      return errno;
    }
    if (!S_ISLNK(st.st_mode)) {
      done = next;
      continue;
    }
    // The count spans the whole walk, so links that point at each other end here.
    if (++links > kMostLinks) return ELOOP;
    struct stat dir {};
    if (::stat(done.empty() ? "." : done.c_str(), &dir) != 0) return errno;
    if (!MayFollowLink(st, dir, follower)) {
      refused = next;
      return EACCES;
    }
    std::string target;
    if (!ReadLink(next, target)) return errno;
    // A relative target goes on from the link's own directory, which done still names.
    if (!target.empty() && target.front() == '/') done = "/";
    const std::vector<std::string> parts = Components(target);
    todo.insert(todo.begin(), parts.begin(), parts.end());
  }
  resolved = done.empty() ? "." : done;
  return 0;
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

// Returns a descriptor the caller must close, or -1 with failed filled in.
int OpenRegularFile(const std::string& path, int flags, mode_t mode, FileFailure& failed) {
  std::string resolved, refused;
  if (const int err = ResolveLinks(path, resolved, refused); err != 0) {
    failed = {err, false,
              refused.empty() ? "cannot open " + path : "will not follow the link " + refused};
    return -1;
  }
  const auto notRegular = [&](mode_t m) {
    failed = {0, true, path + " is " + FileKindText(m) + ", not a regular file"};
    return -1;
  };
  // Refused before the open as well: opening a device can do something by itself.
  struct stat st {};
  // A failed lstat is passed over: the file may be about to be created, and open reports any real
  // error.
  if (::lstat(resolved.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    // A link here now was put there after the check: it is not followed.
    if (S_ISLNK(st.st_mode)) {
      failed = {EACCES, false, "will not follow the link " + resolved};
      return -1;
    }
    return notRegular(st.st_mode);
  }
  int fd;
  do {
    // O_NONBLOCK keeps a FIFO put there since the check from blocking the open.
    fd = ::open(resolved.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // O_NOFOLLOW reports a link in the last place as ELOOP; it becomes EACCES like the other
    // refused links.
    failed = {errno == ELOOP ? EACCES : errno, false, "cannot open " + path};
    return -1;
  }
  struct stat opened {};
  // The descriptor is checked because the name may have come to mean another file since lstat.
  if (::fstat(fd, &opened) != 0) {
    // Saved first, since close may change errno.
    const int err = errno;
    ::close(fd);
    failed = {err, false, "cannot open " + path};
    return -1;
  }
  if (!S_ISREG(opened.st_mode)) {
    ::close(fd);
    return notRegular(opened.st_mode);
  }
  const int fl = ::fcntl(fd, F_GETFL);
  // Non-blocking mode was wanted for the open alone.
  if (fl >= 0) (void)::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return fd;
}

}  // namespace ct
