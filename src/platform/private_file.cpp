// SPDX-License-Identifier: MIT
// Reading a secret's file: opened once, its mode taken from the descriptor that is read, so
// nothing can be swapped in between the look and the read.
#include "platform/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/safe_open.h"

namespace ct {

namespace {

// Closes the descriptor on every return from ReadPrivateFile once the open has succeeded.
struct Closer {
  int fd;
  ~Closer() {
    if (fd >= 0) close(fd);
  }
};

}  // namespace

// Mode and owner are only recorded here, not judged: the caller must pass the result to
// PrivateFileProblem before using the bytes.
bool ReadPrivateFile(const std::string& path, std::size_t maxBytes, PrivateFile& file,
                     std::string& problem) {
  FileFailure failed;
  const int fd = OpenRegularFile(path, O_RDONLY, 0, failed);
  if (fd < 0) {
    // A file that is not regular comes back with err 0, so strerror would have nothing to tell.
    problem = failed.notRegular ? "is not a regular file" : std::strerror(failed.err);
    return false;
  }
  const Closer closer{fd};
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    problem = std::strerror(errno);
    return false;
  }
  file.mode = static_cast<unsigned>(st.st_mode & 07777);
  file.ownedHere = st.st_uid == geteuid() || st.st_uid == 0;
  file.bytes.clear();
  char buffer[512];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      problem = std::strerror(errno);
      return false;
    }
    if (n == 0) break;
    file.bytes.append(buffer, static_cast<std::size_t>(n));
    // Checked after each append, so exactly maxBytes still passes: with 600, reads of 512 and 88
    // are kept, and one more byte refuses the file and empties bytes.
    if (file.bytes.size() > maxBytes) {
      problem = "is longer than " + std::to_string(maxBytes) + " bytes";
      file.bytes.clear();
      return false;
    }
  }
  return true;
}

std::string PrivateModeProblem(unsigned mode, unsigned tolerated) {
  // Mode 0640 leaves 0040 and is refused; with tolerated 0040 nothing is left and it passes.
  if ((mode & 0077U & ~tolerated) == 0) return {};
  return "other users may read or write it (mode " + std::to_string((mode >> 6) & 7) +
         std::to_string((mode >> 3) & 7) + std::to_string(mode & 7) +
         ", where no user other than its owner may); chmod 600 it";
}

// The mode is reported first, and tolerated never excuses a foreign owner.
std::string PrivateFileProblem(const PrivateFile& file, unsigned tolerated) {
  std::string problem = PrivateModeProblem(file.mode, tolerated);
  if (problem.empty() && !file.ownedHere) {
    problem = "belongs to another user than the one running it";
  }
  return problem;
}

}  // namespace ct
