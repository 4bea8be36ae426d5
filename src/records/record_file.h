// SPDX-License-Identifier: MIT
// Fixed-length record files shared by every node: each use opens, locks, works and closes.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ct {

// What a use of the file needs: readers share the lock, a writer holds it alone.
enum class RecordAccess { Read, Write };

// One open of a headerless file of fixed-length records numbered from 1, with an advisory
// lock on the whole file (created empty when absent; only ever a regular file, reached through
// no symbolic link the protected-links rule refuses, else fault 75 or 70). The lock is held until
// the object is destroyed, so a read-decide-write sequence made through one object cannot
// interleave with another node's. Every error of the file system is raised as a fault carrying
// `location`.
//
// POSIX record locks belong to the process: closing any descriptor of the file drops them
// all. Never hold two of these on the same file at once.
class LockedRecordFile {
 public:
  LockedRecordFile(const std::string& path, std::size_t recordSize, RecordAccess access,
                   int location = 0);
  ~LockedRecordFile();
  LockedRecordFile(const LockedRecordFile&) = delete;
  LockedRecordFile& operator=(const LockedRecordFile&) = delete;

  // Length divided by the record size, rounded down: a partial record at the end is not one.
  std::int32_t Count() const;
  // Record n whole; a record past the end is the fault "Input Past End". Records are read
  // ahead in large blocks, so a scan of the whole file costs a few system calls, not one
  // a record; the lock keeps what was read ahead current.
  std::string Read(std::int32_t n) const;
  // Writes record n (cut or blank-padded to the record size); n = Count() + 1 appends,
  // overwriting any partial record left at the end.
  void Write(std::int32_t n, std::string_view record);
  // Writes the record after the last whole one and returns its number.
  std::int32_t Append(std::string_view record);

 private:
  // Reads whole records from record n on into readAhead_; false when there is none.
  bool FillReadAhead(std::int32_t n) const;

  int fd_ = -1;
  std::string path_;
  mutable std::string readAhead_;
  mutable std::int32_t readAheadFirst_ = 0;
  mutable std::int32_t readAheadCount_ = 0;
  std::size_t recordSize_;
  int location_;
};

// The mode a record file (or the caller-claim file) is created with, the umask still taking
// bits away: 0600, so that no other local user can open it and hold its lock; 0660 when the
// directory it goes in has the set-group-ID bit, the mark of a data directory shared by the
// BBS's group (its files then belong to that group). dir is the directory's status as the
// walk to the file holds it, never the path looked up again.
mode_t RecordFileCreateMode(const struct stat& dir);

// One-step forms: each opens and locks the file, does its one thing and closes it again.
std::int32_t CountRecords(const std::string& path, std::size_t recordSize, int location = 0);
std::string ReadRecord(const std::string& path, std::size_t recordSize, std::int32_t n,
                       int location = 0);
void WriteRecord(const std::string& path, std::size_t recordSize, std::int32_t n,
                 std::string_view record, int location = 0);
std::int32_t AppendRecord(const std::string& path, std::size_t recordSize, std::string_view record,
                          int location = 0);

}  // namespace ct
