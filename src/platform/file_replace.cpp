// Replacing a file's whole content through a temporary file and a rename.
#include "platform/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

namespace ct {

namespace {

// The temporary file of a replacement; removed again unless it was renamed into place.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::filesystem::path& target) {
    const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : ".";
    const std::string pattern = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ >= 0) path_ = name.data();
  }
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  // Closes now and reports the error a late write failure shows up as.
  int Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }
  void Committed() { path_.clear(); }

 private:
  int fd_ = -1;
  std::string path_;
};

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

int WriteAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace

ReplaceFailure ReplaceFileContents(const std::string& path, std::string_view content) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path target(path);
  // Replacing a link itself would cut it off from the file the BBS reads.
  if (fs::is_symlink(target, ec)) {
    const fs::path linked = fs::read_symlink(target, ec);
    if (!ec) target = linked.is_absolute() ? linked : target.parent_path() / linked;
  }
  struct stat old {};
  const mode_t mode = ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : NewFileMode();

  TemporaryFile temp(target);
  if (temp.fd() < 0) return {errno, "cannot create a file beside " + target.string()};
  if (const int err = WriteAll(temp.fd(), content); err != 0) {
    return {err, "cannot write " + temp.path()};
  }
  if (::fchmod(temp.fd(), mode) != 0) return {errno, "cannot set the mode of " + temp.path()};
  if (::fsync(temp.fd()) != 0 && errno != EINVAL && errno != EROFS) {
    return {errno, "cannot write " + temp.path()};
  }
  if (const int err = temp.Close(); err != 0) return {err, "cannot write " + temp.path()};
  if (::rename(temp.path().c_str(), target.c_str()) != 0) {
    return {errno, "cannot replace " + target.string()};
  }
  temp.Committed();
  return {};
}

}  // namespace ct
