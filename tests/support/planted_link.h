// SPDX-License-Identifier: MIT
// Links planted by another local user, for the tests of the door's link protection: as root,
// a link is made and handed to `nobody`, as an attacker in a shared directory would own it.
#pragma once

#include <fcntl.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// Another local user racing a walk: as user, swaps each pair of names in dir (renameat2,
// RENAME_EXCHANGE) again and again while the object lives (at most a minute), and dies with
// the test.
class NameSwapper {
 public:
  NameSwapper(const OtherUser& user, const std::filesystem::path& dir,
              const std::vector<std::pair<std::string, std::string>>& pairs) {
    pid_ = ::fork();
    if (pid_ != 0) return;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::alarm(60);
    if (::setgid(user.gid) != 0 || ::setuid(user.uid) != 0) ::_exit(100);
    const int at = ::open(dir.c_str(), O_PATH | O_DIRECTORY);
    for (;;) {
      for (const auto& [a, b] : pairs) {
        (void)::renameat2(at, a.c_str(), at, b.c_str(), RENAME_EXCHANGE);
      }
    }
  }
  ~NameSwapper() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  NameSwapper(const NameSwapper&) = delete;
  NameSwapper& operator=(const NameSwapper&) = delete;
  bool started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

}  // namespace ct::test
