// Copying a file natively (never through a shell), replacing the target in one step.
#include "platform/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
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
  namespace fs = std::filesystem;
  if (from.empty() || to.empty()) return false;
  std::error_code ec;
  fs::path target = to;
  if (fs::is_directory(target, ec)) target /= fs::path(from).filename();
  if (target.filename().empty()) return false;

  Fd in;
  FileFailure failed;
  in.fd = OpenRegularFile(from, O_RDONLY, 0, failed);
  if (in.fd < 0) return false;
  // Copying a file onto itself would truncate it through the temporary's rename: refuse.
  if (fs::exists(target, ec) && fs::equivalent(from, target, ec)) return false;

  std::string content;
  if (!ReadWhole(in.fd, content)) return false;
  return !ReplaceFileContents(target.string(), content).failed();
}

}  // namespace ct
