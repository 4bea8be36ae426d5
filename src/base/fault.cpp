// SPDX-License-Identifier: MIT
// Raising faults, and the mapping from errno to the trap's error codes.
#include "base/fault.h"

#include <cerrno>

namespace ct {

int ErrorCodeForErrno(int err) {
  switch (err) {
    case ENOENT:
      return fault::kFileNotFound;
    // A spent quota and a file-size limit count as a full disk: all three give 61.
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return fault::kDiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
      return fault::kPermissionDenied;
    case EIO:
      return fault::kDeviceIoError;
    case ENOTDIR:
      return fault::kPathNotFound;
    case EISDIR:
      return fault::kPathFileAccess;
    case ENAMETOOLONG:
      return fault::kBadFileName;
    case EBADF:
      return fault::kBadFileNumber;
    case ENOMEM:
      return 7;
    case ENXIO:
    case ENODEV:
      return 68;
    default:
      // An errno with no case of its own, 0 included, becomes 57, so callers get a code for
      // whatever they pass.
      return fault::kDeviceIoError;
  }
}

void RaiseFault(int code, int location, const std::string& what) {
  throw Fault(code, location, what.empty() ? "fault " + std::to_string(code) : what);
}

// The errno is mapped first, so an empty what names the table's code: ENOENT gives "fault 53".
void RaiseErrnoFault(int err, int location, const std::string& what) {
  RaiseFault(ErrorCodeForErrno(err), location, what);
}

}  // namespace ct
