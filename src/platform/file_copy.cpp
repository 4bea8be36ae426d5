// SPDX-License-Identifier: MIT
// Copying a file natively (never through a shell), replacing the target in one step.
#include "platform/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/file_replace.h"
#include "platform/safe_open.h"

namespace ct {

namespace {

// Closes the descriptor when the copy leaves, whichever way.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

// The whole of a regular file; false when it cannot be read.
bool ReadWhole(int fd, std::string& out) {
  char buf[64 * 1024];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    out.append(buf, static_cast<std::size_t>(n));
  }
}

}  // namespace

bool CopyFileNative(const std::string& from, const std::string& to) {
  if (from.empty() || to.empty()) return false;
  Fd in;
  FileFailure failed;
  in.fd = OpenRegularFile(from, O_RDONLY, 0, failed);
  if (in.fd < 0) return false;
  struct stat source {};
  if (fstat(in.fd, &source) != 0) return false;

  const WalkedPath named(to);
  if (!named.ok()) return false;
  // A directory takes the file under its own name.
  std::unique_ptr<WalkedPath> inside;
  if (named.exists() && S_ISDIR(named.objectStat().st_mode)) {
    const std::size_t slash = from.find_last_of('/');
    const std::string base = slash == std::string::npos ? from : from.substr(slash + 1);
    if (base.empty() || base == "." || base == "..") return false;
    inside = std::make_unique<WalkedPath>(named, base);
    if (!inside->ok()) return false;
  }
  const WalkedPath& target = inside ? *inside : named;
  // Copying a file onto itself would truncate it through the temporary's rename: refuse.
  if (target.exists() && target.objectStat().st_dev == source.st_dev &&
      target.objectStat().st_ino == source.st_ino) {
    return false;
  }

  std::string content;
  if (!ReadWhole(in.fd, content)) return false;
  return !ReplaceFileContents(target, content).failed();
}

}  // namespace ct
