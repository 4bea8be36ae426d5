// SPDX-License-Identifier: MIT
// Who the door runs as, and what that user may do with a directory or file.
#include "platform/user_access.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace ct {

namespace {

// The name of uid from the user database, empty when it has none.
std::string NameOf(uid_t uid) {
  // sysconf gives -1 when it knows no limit; 16384 bytes are used then.
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A uid without an entry is no error: the call returns 0 and leaves found null, so both are
  // tested.
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return {};
  }
  // pw_name points into buffer, so it is copied out before buffer goes.
  return entry.pw_name;
}

}  // namespace

std::string EffectiveUserText() {
  const uid_t uid = ::geteuid();
  const std::string name = NameOf(uid);
  const std::string number = "uid " + std::to_string(uid);
  return name.empty() ? number : name + " (" + number + ")";
}

std::string EffectiveUserName() {
  const uid_t uid = ::geteuid();
  const std::string name = NameOf(uid);
  return name.empty() ? std::to_string(uid) : name;
}

std::string AbsolutePathText(const std::string& path) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path.empty() ? "." : path, ec);
  if (ec) return path;
  std::string text = absolute.lexically_normal().string();
  // "/home/bbs/." normalises to "/home/bbs/" and loses its slash here; the root "/" keeps its own.
  if (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

PathAccess AccessOf(const std::string& path) {
  PathAccess access;
  struct stat st {};
  // stat follows links, so a dangling link, like a parent that may not be searched, leaves all
  // four flags false.
  if (::stat(path.c_str(), &st) != 0) return access;
  access.exists = true;
  access.isDirectory = S_ISDIR(st.st_mode);
  // Reaching or making files in a directory takes search permission as well, so both questions
  // below include it.
  const int search = access.isDirectory ? X_OK : 0;
  // Without AT_EACCESS the real user would be tested, not the effective one.
  access.readable = ::faccessat(AT_FDCWD, path.c_str(), R_OK | search, AT_EACCESS) == 0;
  access.writable = ::faccessat(AT_FDCWD, path.c_str(), W_OK | search, AT_EACCESS) == 0;
  return access;
}

}  // namespace ct
