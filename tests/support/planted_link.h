// SPDX-License-Identifier: MIT
// Links planted by another local user, for the tests of the door's link protection: as root,
// a link is made and handed to `nobody`, as an attacker in a shared directory would own it.
#pragma once

#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

namespace ct::test {

struct OtherUser {
  uid_t uid;
  gid_t gid;
};

// `nobody`, when the tests run as root and the user exists; nothing otherwise.
inline std::optional<OtherUser> NobodyWhenRoot() {
  if (::geteuid() != 0) return std::nullopt;
  const passwd* pw = ::getpwnam("nobody");
  if (pw == nullptr || pw->pw_uid == 0) return std::nullopt;
  return OtherUser{pw->pw_uid, pw->pw_gid};
}

// A symbolic link at link to target, owned by owner (the caller's own when absent).
inline bool PlantLink(const std::filesystem::path& target, const std::filesystem::path& link,
                      std::optional<OtherUser> owner = std::nullopt) {
  if (::symlink(target.c_str(), link.c_str()) != 0) return false;
  return !owner || ::lchown(link.c_str(), owner->uid, owner->gid) == 0;
}

// A character device of the test's own with the null device's numbers: a door that wrongly
// replaced or wrote it harms no device of the system. False where mknod is not allowed.
inline bool MakeNullDevice(const std::filesystem::path& p) {
  return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

inline bool IsLink(const std::filesystem::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace ct::test
