// SPDX-License-Identifier: MIT
// The PCBoard records as start-up read them, kept for the write-back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ct {

// Record sizes of the PCBoard files.
inline constexpr std::size_t kPcboardSysSize = 128;
inline constexpr std::size_t kUsersRecordSize = 400;
inline constexpr std::size_t kUsersSysShortSize = 258;
inline constexpr std::size_t kUsersSysLongSize = 285;

// The binary records as start-up read them, kept for the write-back, which replaces only
// its own fields and writes every other byte back as it was. Each record holds the bytes
// the file had (a short file gives a short record, so no more is written back).
struct PcboardRecords {
  std::string pcboardSys;      // record 1 of PCBOARD.SYS: its first 128 bytes
  std::string pcboardSysPath;  // the path it was read from
  std::string usersRecord;     // the caller's 400-byte USERS record
  std::string usersPath;       // the USERS file it was read from
  std::int16_t usersRecordNumber = 0;
  bool usersRecordInFile = false;  // false: the record number lay beyond the file's end
  std::string usersSys;            // record 1 of USERS.SYS in the layout its version chose
  std::string usersSysPath;
  std::size_t usersSysLayout = 0;  // kUsersSysShortSize or kUsersSysLongSize
};

// Forgets the kept records of the session's PcboardFields (tests call it between cases; a new
// run's reset does it with the rest of the session).
void ResetPcboardRecords();

}  // namespace ct
