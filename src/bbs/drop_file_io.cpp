// Drop-file access on POSIX: reads of a file's start or one record, in-place record writes,
// and whole-file replacement through a temporary file and a rename.
#include "bbs/drop_file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/fault.h"
#include "platform/file_replace.h"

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
  if (const ReplaceFailure failed = ReplaceFileContents(path, content); failed.err != 0) {
    RaiseErrnoFault(failed.err, place, failed.what);
  }
}

}  // namespace ct
