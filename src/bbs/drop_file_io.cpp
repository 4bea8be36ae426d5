// Drop-file access on POSIX: reads of a file's start or one record, in-place record writes,
// and whole-file replacement through a temporary file and a rename.
#include "bbs/drop_file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <vector>

#include "door/fault.h"

namespace ct {

namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now and reports the error a late write failure shows up as.
  int Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Reads up to size bytes at offset; stops early at the end of the file.
std::string ReadAt(int fd, std::int64_t offset, std::size_t size, const std::string& path,
                   int place) {
  std::string out(size, '\0');
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd, out.data() + got, size - got, static_cast<off_t>(offset + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      RaiseErrnoFault(errno, place, "cannot read " + path);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  out.resize(got);
  return out;
}

void WriteAll(int fd, std::int64_t offset, std::string_view bytes, const std::string& path,
              int place) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      RaiseErrnoFault(errno, place, "cannot write " + path);
    }
    done += static_cast<std::size_t>(n);
  }
}

// The temporary file of a replacement; removed again unless it was renamed into place.
class TemporaryFile {
 public:
  TemporaryFile(const std::filesystem::path& target, int place) {
    const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : ".";
    const std::string pattern = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) RaiseErrnoFault(errno, place, "cannot create a file beside " + target.string());
    path_ = name.data();
    fd_ = std::make_unique<Descriptor>(fd);
  }
  ~TemporaryFile() {
    fd_.reset();
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  Descriptor& fd() { return *fd_; }
  const std::string& path() const { return path_; }
  void Committed() { path_.clear(); }

 private:
  std::string path_;
  std::unique_ptr<Descriptor> fd_;
};

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::optional<std::string> ReadFileStartIfPresent(const std::string& path, std::size_t maxBytes,
                                                  int place) {
  Descriptor fd(OpenRetrying(path.c_str(), O_RDONLY));
  if (!fd.valid()) return std::nullopt;
  return ReadAt(fd.get(), 0, maxBytes, path, place);
}

std::string ReadFileStart(const std::string& path, std::size_t maxBytes, int place) {
  Descriptor fd(OpenRetrying(path.c_str(), O_RDONLY));
  if (!fd.valid()) RaiseErrnoFault(errno, place, "cannot open " + path);
  return ReadAt(fd.get(), 0, maxBytes, path, place);
}

std::optional<std::string> ReadWholeRecord(const std::string& path, std::int64_t offset,
                                           std::size_t size, int place) {
  Descriptor fd(OpenRetrying(path.c_str(), O_RDONLY));
  if (!fd.valid()) RaiseErrnoFault(errno, place, "cannot open " + path);
  if (offset < 0) return std::nullopt;
  std::string record = ReadAt(fd.get(), offset, size, path, place);
  if (record.size() < size) return std::nullopt;
  return record;
}

void WriteInPlace(const std::string& path, std::int64_t offset, std::string_view bytes, int place) {
  Descriptor fd(OpenRetrying(path.c_str(), O_WRONLY));
  if (!fd.valid()) RaiseErrnoFault(errno, place, "cannot open " + path);
  WriteAll(fd.get(), offset, bytes, path, place);
  if (const int err = fd.Close(); err != 0) RaiseErrnoFault(err, place, "cannot write " + path);
}

void ReplaceFileContent(const std::string& path, std::string_view content, int place) {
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

  TemporaryFile temp(target, place);
  WriteAll(temp.fd().get(), 0, content, temp.path(), place);
  if (::fchmod(temp.fd().get(), mode) != 0) {
    RaiseErrnoFault(errno, place, "cannot set the mode of " + temp.path());
  }
  if (::fsync(temp.fd().get()) != 0 && errno != EINVAL && errno != EROFS) {
    RaiseErrnoFault(errno, place, "cannot write " + temp.path());
  }
  if (const int err = temp.fd().Close(); err != 0) {
    RaiseErrnoFault(err, place, "cannot write " + temp.path());
  }
  if (::rename(temp.path().c_str(), target.c_str()) != 0) {
    RaiseErrnoFault(errno, place, "cannot replace " + target.string());
  }
  temp.Committed();
}

}  // namespace ct
