// SPDX-License-Identifier: MIT
// Fixed-length record files shared by every node: each use opens, locks, works and closes.
#include "records/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/base.h"
#include "bbs/bbs.h"
#include "platform/parts.h"

namespace ct {

namespace {

// The file opens only as a regular file, through no link the protected-links rule refuses:
// a link planted in a shared data directory does not lead a node to write another file.
int OpenRecordFile(const std::string& path, RecordAccess access, int location) {
  // Walked once, by descriptor: both opens below use the directory the walk holds.
  const WalkedPath walked(path);
  FileFailure failed;
  int fd = walked.Open(O_RDWR | O_CREAT, RecordFileCreateMode(walked.dirStat()), failed);
  if (fd >= 0) return fd;
  const int err = failed.err;
  // A listing may still be shown from a file this node may not change.
  if (walked.ok() && access == RecordAccess::Read && (err == EACCES || err == EROFS)) {
    FileFailure again;
    fd = walked.Open(O_RDONLY, 0, again);
    if (fd >= 0) return fd;
    if (again.notRegular) failed = again;
  }
  RaiseFileFailure(failed, location);
}

// How long a use of a record file waits for another process's lock before the run gives up.
constexpr int kLockWaitMs = 10000;

// Another process (another node, or any user who may open the file) can hold the lock for as
// long as it likes: the wait is bounded and ends when the run is ending, and a use that
// does not get the lock writes nothing. A file system without locks keeps the plain open,
// work, close behaviour.
void LockWholeFile(int fd, RecordAccess access, const std::string& path, int location) {
  const LockWaitResult taken = TakeRecordLock(fd, access == RecordAccess::Write, kLockWaitMs);
  switch (taken.end) {
    case LockWaitEnd::Held:
      return;
    case LockWaitEnd::TimedOut:
      RaiseFault(fault::kPermissionDenied, location,
                 path + " is locked by another process; gave up after " +
                     std::to_string(kLockWaitMs / 1000) + " seconds");
    case LockWaitEnd::RunEnding:
      RaiseFault(fault::kPermissionDenied, location,
                 path + " is locked by another process; the run ended while it waited");
    case LockWaitEnd::Failed:
      break;
  }
  RaiseErrnoFault(taken.err, location, "cannot lock " + path);
}

// About a hundred kilobytes: a thousand ledger records a read.
constexpr std::size_t kReadAheadBytes = std::size_t{115} * 1024;

off_t RecordOffset(std::int32_t n, std::size_t recordSize) {
  return static_cast<off_t>(n - 1) * static_cast<off_t>(recordSize);
}

}  // namespace

LockedRecordFile::LockedRecordFile(const std::string& path, std::size_t recordSize,
                                   RecordAccess access, int location)
    : path_(path), recordSize_(recordSize), location_(location) {
  fd_ = OpenRecordFile(path, access, location);
  try {
    LockWholeFile(fd_, access, path, location);
  } catch (...) {
    ::close(fd_);
    fd_ = -1;
    throw;
  }
}

LockedRecordFile::~LockedRecordFile() {
  // Closing the descriptor releases the lock.
  if (fd_ >= 0) ::close(fd_);
}

std::int32_t LockedRecordFile::Count() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) RaiseErrnoFault(errno, location_, "cannot measure " + path_);
  return static_cast<std::int32_t>(static_cast<std::size_t>(st.st_size) / recordSize_);
}

bool LockedRecordFile::FillReadAhead(std::int32_t n) const {
  const std::size_t records = std::max<std::size_t>(1, kReadAheadBytes / recordSize_);
  readAhead_.resize(records * recordSize_);
  std::size_t got = 0;
  while (got < readAhead_.size()) {
    const ssize_t r = ::pread(fd_, readAhead_.data() + got, readAhead_.size() - got,
                              RecordOffset(n, recordSize_) + static_cast<off_t>(got));
    if (r < 0) {
      if (errno == EINTR) continue;
      readAheadCount_ = 0;
      RaiseErrnoFault(errno, location_, "cannot read " + path_);
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  readAheadFirst_ = n;
  readAheadCount_ = static_cast<std::int32_t>(got / recordSize_);
  return readAheadCount_ > 0;
}

std::string LockedRecordFile::Read(std::int32_t n) const {
  if (n < 1) RaiseFault(fault::kBadRecordNumber, location_, "bad record number in " + path_);
  const bool held = n >= readAheadFirst_ && n < readAheadFirst_ + readAheadCount_;
  if (!held && !FillReadAhead(n)) {
    RaiseFault(fault::kInputPastEnd, location_,
               "record " + std::to_string(n) + " of " + path_ + " is not whole");
  }
  return readAhead_.substr(static_cast<std::size_t>(n - readAheadFirst_) * recordSize_,
                           recordSize_);
}

void LockedRecordFile::Write(std::int32_t n, std::string_view record) {
  if (n < 1) RaiseFault(fault::kBadRecordNumber, location_, "bad record number in " + path_);
  readAheadCount_ = 0;
  std::string bytes(record.substr(0, recordSize_));
  bytes.resize(recordSize_, ' ');
  const off_t offset = RecordOffset(n, recordSize_);
  const bool appending = n > Count();
  std::size_t put = 0;
  while (put < recordSize_) {
    const ssize_t w =
        ::pwrite(fd_, bytes.data() + put, recordSize_ - put, offset + static_cast<off_t>(put));
    if (w < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      // A record that did not go out whole (a full disk) must not leave its first bytes
      // behind as the start of a record that every later count would have to step over.
      // The write's own error is the fault; a failed trim can add nothing to it.
      if (appending && ::ftruncate(fd_, offset) != 0) {
      }
      RaiseErrnoFault(err, location_, "cannot write " + path_);
    }
    put += static_cast<std::size_t>(w);
  }
}

std::int32_t LockedRecordFile::Append(std::string_view record) {
  const std::int32_t n = Count() + 1;
  Write(n, record);
  return n;
}

mode_t RecordFileCreateMode(const struct stat& dir) {
  return (dir.st_mode & S_ISGID) != 0 ? 0660 : 0600;
}

std::int32_t CountRecords(const std::string& path, std::size_t recordSize, int location) {
  const LockedRecordFile file(path, recordSize, RecordAccess::Read, location);
  return file.Count();
}

std::string ReadRecord(const std::string& path, std::size_t recordSize, std::int32_t n,
                       int location) {
  const LockedRecordFile file(path, recordSize, RecordAccess::Read, location);
  return file.Read(n);
}

void WriteRecord(const std::string& path, std::size_t recordSize, std::int32_t n,
                 std::string_view record, int location) {
  LockedRecordFile file(path, recordSize, RecordAccess::Write, location);
  file.Write(n, record);
}

std::int32_t AppendRecord(const std::string& path, std::size_t recordSize, std::string_view record,
                          int location) {
  LockedRecordFile file(path, recordSize, RecordAccess::Write, location);
  return file.Append(record);
}

}  // namespace ct
