// SPDX-License-Identifier: MIT
// SETUP.DAT: the sysop's five-line setup of the data directory and the bulletin copies.
#include "game/setup_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "base/base.h"
#include "bbs/bbs.h"
#include "platform/parts.h"

namespace ct {

namespace {

// A line longer than this is cut there; the rest of it is skipped.
constexpr std::size_t kLongestLine = 32767;
// As for the drop files: no setup comes near it, and a runaway file costs no more.
constexpr std::size_t kMaxSetupBytes = std::size_t{64} << 20;

// The file's bytes in pieces, up to the cap; an end signal or a hang-up ends the run.
class SetupReader {
 public:
  SetupReader(int fd, const std::string& path) : fd_(fd), path_(path) {}

  // The next byte, or -1 at the end of the file or of the cap.
  int Next() {
    if (pos_ == got_ && !Fill()) return -1;
    return static_cast<unsigned char>(buf_[pos_++]);
  }

 private:
  bool Fill() {
    EndStartupReadOnHangUp();
    if (total_ >= kMaxSetupBytes) return false;
    for (;;) {
      const ssize_t n = ::read(fd_, buf_, std::min(sizeof buf_, kMaxSetupBytes - total_));
      if (n < 0 && errno == EINTR) {
        EndStartupReadOnHangUp();
        continue;
      }
      if (n < 0) RaiseErrnoFault(errno, 0, "cannot read " + path_);
      pos_ = 0;
      got_ = static_cast<std::size_t>(n);
      total_ += got_;
      return n > 0;
    }
  }

  int fd_;
  const std::string& path_;
  char buf_[64 * 1024];
  std::size_t pos_ = 0, got_ = 0, total_ = 0;
};

// The next line without its CR LF or LF; nothing at the end of the file.
std::optional<std::string> ReadLine(SetupReader& in) {
  std::string line;
  bool any = false;
  for (int c; (c = in.Next()) >= 0;) {
    any = true;
    if (c == '\n') break;
    if (line.size() < kLongestLine) line += static_cast<char>(c);
  }
  if (!any) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

void ReadSetupFile(const std::string& path, SetupFile& setup) {
  std::string lines[5];
  {
    FileFailure failed;
    Descriptor fd(OpenRegularFile(path, O_RDONLY, 0, failed));
    if (fd.get() < 0) RaiseFileFailure(failed, 0);
    SetupReader in(fd.get(), path);
    for (std::string& line : lines) {
      auto next = ReadLine(in);
      if (!next) RaiseFault(fault::kInputPastEnd, 0, path + " has fewer than five lines");
      line = std::move(*next);
    }
  }
  setup.dataPath = TrimBlanks(lines[0]);
  setup.ansiBulletinCopyTo = TrimBlanks(lines[2]);
  setup.asciiBulletinCopyTo = TrimBlanks(lines[3]);
}

}  // namespace ct
