// SPDX-License-Identifier: MIT
// The read-only tree the package installs, where the door refuses to play.
#include "game/installed_tree.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "base/base.h"
#include "bbs/bbs.h"

namespace ct {

namespace {

// Ends the run when the working directory lies in a tree the package installed.
// RefuseInstalledTree gathers the candidate trees, has TreeHolding compare them with the working
// directory, and on a match reports the text and throws RunEnded. A path that cannot be read or
// resolved counts as no match, so the visit then goes on.
constexpr int kRefusedStatus = 1;

// canonical needs the path to exist; the error code turns a missing one into nothing instead of an
// exception.
std::optional<std::filesystem::path> Resolved(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path canonical = std::filesystem::canonical(path, ec);
  if (ec) return std::nullopt;
  return canonical;
}

}  // namespace

std::vector<std::string> InstalledTrees() {
  std::vector<std::string> trees;
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // The first parent_path drops the program's name and the second its directory: /opt/x/bin/door
    // gives /opt/x/share/cherrytumbler.
    const std::filesystem::path beside =
        program.parent_path().parent_path() / "share" / "cherrytumbler";
    if (std::filesystem::is_directory(beside, ec)) trees.push_back(beside.string());
  }
#ifdef CHERRY_INSTALLED_DATA_DIR
  // This may repeat the tree found above; TreeHolding stops at the first match, so a duplicate
  // changes nothing.
  if (std::filesystem::is_directory(CHERRY_INSTALLED_DATA_DIR, ec)) {
    trees.emplace_back(CHERRY_INSTALLED_DATA_DIR);
  }
#endif
  return trees;
}

std::optional<std::string> TreeHolding(const std::string& dir,
                                       const std::vector<std::string>& trees) {
  const std::optional<std::filesystem::path> at = Resolved(dir);
  if (!at) return std::nullopt;
  for (const std::string& tree : trees) {
    const std::optional<std::filesystem::path> root = Resolved(tree);
    if (!root) continue;
    // Inside when the tree's components are the first components of dir.
    auto a = at->begin();
    auto r = root->begin();
    for (; r != root->end() && a != at->end() && *r == *a; ++r, ++a) {
    }
    // r reaches its end only when each component of the tree matched, so dir may be the tree
    // itself, while /a/share2 is not inside /a/share.
    if (r == root->end()) return root->string();
  }
  return std::nullopt;
}

std::string InstalledTreeText(const std::string& dir, const std::string& tree) {
  return "the game directory " + dir + " is inside " + tree +
         ", which the package installed read-only (a game there would write into the "
         "package's own tree, and removing the package would leave the records behind): copy "
         "the demo first (cp -r " +
         tree +
         "/demo /opt/cherrytumbler, owned by the user the BBS runs doors as) and start "
         "the door there";
}

void RefuseInstalledTree() {
  std::error_code ec;
  const std::string here = std::filesystem::current_path(ec).string();
  if (ec) return;
  const std::optional<std::string> tree = TreeHolding(here, InstalledTrees());
  if (!tree) return;
  // Whether standard error is the caller's line is judged from the command line alone here.
  if (CommandLineHasWord("/FD")) session.bbs.useFossil = 1;
  ReportFault(InstalledTreeText(here, *tree));
  throw RunEnded{kRefusedStatus};
}

}  // namespace ct
