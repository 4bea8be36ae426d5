// SPDX-License-Identifier: MIT
// Drop-file access on POSIX: reads of a file's start or one record, in-place record writes,
// and whole-file replacement through a temporary file and a rename. Every open goes through
// the protected-links rule and takes regular files only.
#include "bbs/drop_file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/base.h"
#include "platform/parts.h"

namespace ct {

namespace {

// Reads go in pieces of this size, so that an end signal stops a slow read soon.
constexpr std::size_t kReadPiece = std::size_t{1} << 20;

// A regular file, through no link the protected-links rule refuses; the failure raised.
int OpenChecked(const std::string& path, int flags, int place) {
  FileFailure failed;
  const int fd = OpenRegularFile(path, flags, 0, failed);
  if (fd < 0) RaiseFileFailure(failed, place);
  return fd;
}

// Reads up to size bytes at offset; stops early at the end of the file.
std::string ReadAt(int fd, std::int64_t offset, std::size_t size, const std::string& path,
                   int place) {
  std::string out(size, '\0');
  std::size_t got = 0;
  while (got < size) {
    EndStartupReadOnHangUp();
    const std::size_t piece = std::min(size - got, kReadPiece);
    const ssize_t n = ::pread(fd, out.data() + got, piece,
                              static_cast<off_t>(offset + static_cast<std::int64_t>(got)));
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
    const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                               static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    if (n < 0) {
      if (errno == EINTR) continue;
      RaiseErrnoFault(errno, place, "cannot write " + path);
    }
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

void RaiseFileFailure(const FileFailure& failed, int place) {
  // Whatever sits at the path, it cannot be used as the file asked for.
  if (failed.notRegular) RaiseFault(fault::kPathFileAccess, place, failed.what);
  RaiseErrnoFault(failed.err, place, failed.what);
}

void EndStartupReadOnHangUp() {
  if (!CarrierLossPending()) return;
  // Armed, this is the carrier-loss exit; before that, the run ends here with nothing to
  // write back, as the caller or the sysop asked.
  PollDoorEvents();
  throw RunEnded{0};
}

std::optional<std::string> ReadFileStartIfPresent(const std::string& path, std::size_t maxBytes,
                                                  int place) {
  FileFailure failed;
  Descriptor fd(OpenRegularFile(path, O_RDONLY, 0, failed));
  if (!fd.valid()) {
    if (failed.notRegular) RaiseFileFailure(failed, place);
    return std::nullopt;
  }
  return ReadAt(fd.get(), 0, maxBytes, path, place);
}

std::string ReadFileStart(const std::string& path, std::size_t maxBytes, int place) {
  Descriptor fd(OpenChecked(path, O_RDONLY, place));
  return ReadAt(fd.get(), 0, maxBytes, path, place);
}

std::optional<std::string> ReadWholeRecord(const std::string& path, std::int64_t offset,
                                           std::size_t size, int place) {
  Descriptor fd(OpenChecked(path, O_RDONLY, place));
  if (offset < 0) return std::nullopt;
  std::string record = ReadAt(fd.get(), offset, size, path, place);
  if (record.size() < size) return std::nullopt;
  return record;
}

void WriteInPlace(const std::string& path, std::int64_t offset, std::string_view bytes, int place) {
  Descriptor fd(OpenChecked(path, O_WRONLY, place));
  WriteAll(fd.get(), offset, bytes, path, place);
  if (const int err = fd.Close(); err != 0) RaiseErrnoFault(err, place, "cannot write " + path);
}

void ReplaceFileContent(const std::string& path, std::string_view content, int place) {
  const ReplaceFailure failed = ReplaceFileContents(path, content, LockedDirectory::RewriteInPlace);
  if (failed.failed()) RaiseFileFailure(failed, place);
}

}  // namespace ct
