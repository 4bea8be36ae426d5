// SPDX-License-Identifier: MIT
// Run-time faults and the end of the run, carried to main as exceptions.
#pragma once

#include <stdexcept>
#include <string>

namespace ct {

// A run-time fault: the error code of the trap's table and the place it happened.
struct Fault : std::runtime_error {
  Fault(int errorCode, int where, const std::string& what)
      : std::runtime_error(what), code(errorCode), location(where) {}
  int code;
  int location;
};

// Error codes of the trap's table that the program raises itself.
namespace fault {
inline constexpr int kOverflow = 6;
inline constexpr int kBadFileNumber = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kBadRecordNumber = 63;
inline constexpr int kBadFileName = 64;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kPathFileAccess = 75;
inline constexpr int kPathNotFound = 76;
}  // namespace fault

[[noreturn]] void RaiseFault(int code, int location = 0, const std::string& what = "");
// Maps errno to the table's code (ENOENT 53, ENOSPC 61, EACCES 70, EIO 57, ...).
[[noreturn]] void RaiseErrnoFault(int err, int location = 0, const std::string& what = "");
int ErrorCodeForErrno(int err);

// The run is over. Thrown by DoorExit, the trap and the start-up checks, caught by
// the entry point, which returns exitStatus; files and terminal state unwind by RAII.
struct RunEnded {
  int exitStatus;
};

}  // namespace ct
