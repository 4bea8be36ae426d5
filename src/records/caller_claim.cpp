// SPDX-License-Identifier: MIT
// The claim on one caller's game: one locked byte per caller in the claim file.
#include "records/caller_claim.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

#include "base/base.h"
#include "bbs/bbs.h"
#include "platform/parts.h"
#include "records/record_file.h"

namespace ct {

long long CallerClaimOffset(std::string_view key) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (char c : key) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  return static_cast<long long>(hash >> 2);
}

CallerClaim::CallerClaim(const std::string& path, std::string_view key, int location) {
  const WalkedPath walked(path);
  FileFailure failed;
  fd_ = walked.Open(O_RDWR | O_CREAT, RecordFileCreateMode(walked.dirStat()), failed);
  if (fd_ < 0) RaiseFileFailure(failed, location);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(CallerClaimOffset(key));
  lock.l_len = 1;
  int r;
  do {
    r = ::fcntl(fd_, F_OFD_SETLK, &lock);
  } while (r != 0 && errno == EINTR);
  if (r == 0) {
    held_ = true;
    return;
  }
  const int err = errno;
  ::close(fd_);
  fd_ = -1;
  if (err == EAGAIN || err == EACCES) return;  // another run plays this caller's game
  if (err == ENOLCK || err == EOPNOTSUPP || err == ENOSYS || err == EINVAL) {
    held_ = true;  // no locks here: nothing to hold
    return;
  }
  RaiseErrnoFault(err, location, "cannot claim the caller's game in " + path);
}

CallerClaim::~CallerClaim() {
  Release();
}

CallerClaim::CallerClaim(CallerClaim&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), held_(std::exchange(other.held_, false)) {}

CallerClaim& CallerClaim::operator=(CallerClaim&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = std::exchange(other.fd_, -1);
    held_ = std::exchange(other.held_, false);
  }
  return *this;
}

void CallerClaim::Release() {
  // Closing the only descriptor of the open file description lets its lock go.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  held_ = false;
}

}  // namespace ct
