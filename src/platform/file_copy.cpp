// Copying through a temporary file in the target directory, renamed into place when complete.
#include "platform/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace ct {

namespace {

// Closes the descriptor when the copy leaves, whichever way.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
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
  in.fd = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in.fd < 0) return false;
  struct stat st {};
  if (fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // Copying a file onto itself would truncate it through the temporary's rename: refuse.
  if (fs::exists(target, ec) && fs::equivalent(from, target, ec)) return false;

  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string tmpl = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  Fd out;
  out.fd = mkostemp(name.data(), O_CLOEXEC);
  if (out.fd < 0) return false;
  const std::string tmpPath = name.data();

  bool ok = true;
  char buf[64 * 1024];
  for (;;) {
    const ssize_t n = read(in.fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    if (!WriteAll(out.fd, buf, static_cast<std::size_t>(n))) {
      ok = false;
      break;
    }
  }
  // Readable by the BBS and its callers as an ordinary new file would be.
  const mode_t mask = umask(0);
  umask(mask);
  ok = ok && fchmod(out.fd, 0666 & ~mask) == 0;
  ok = ok && fsync(out.fd) == 0;
  ok = close(out.fd) == 0 && ok;
  out.fd = -1;
  if (ok && rename(tmpPath.c_str(), target.c_str()) == 0) return true;
  unlink(tmpPath.c_str());
  return false;
}

}  // namespace ct
