// SPDX-License-Identifier: MIT
// The door's own link protection and its refusal of anything but regular files, for the
// whole-file replacement and the checked open.
#include "platform/safe_open.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/file_replace.h"
#include "support/planted_link.h"

namespace ct {
namespace {

namespace fs = std::filesystem;
using test::IsLink;
using test::NobodyWhenRoot;
using test::OtherUser;
using test::PlantLink;

class SafeOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    dir = fs::temp_directory_path() / ("cherry-links-" + std::to_string(rd()));
    fs::create_directories(dir);
    ::chmod(dir.c_str(), 0755);
  }
  void TearDown() override { fs::remove_all(dir); }
  static void Put(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
  }
  static std::string Get(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // A directory of the mode, owned by owner when given.
  fs::path Dir(const std::string& name, mode_t mode, std::optional<OtherUser> owner = {}) {
    const fs::path p = dir / name;
    fs::create_directories(p);
    ::chmod(p.c_str(), mode);
    if (owner) {
      EXPECT_EQ(::chown(p.c_str(), owner->uid, owner->gid), 0);
    }
    return p;
  }
  static int Entries(const fs::path& p) {
    return static_cast<int>(std::distance(fs::directory_iterator(p), fs::directory_iterator()));
  }
  fs::path dir;
};

struct stat Stat(uid_t uid, mode_t mode) {
  struct stat st {};
  st.st_uid = uid;
  st.st_mode = mode;
  return st;
}

TEST(FollowLink, IsTheKernelsProtectedSymlinksRuleInEveryWorldWritableDirectory) {
  constexpr uid_t kMe = 1000, kDirOwner = 0, kStranger = 65534;
  const struct {
    mode_t dirMode;
    uid_t linkOwner;
    bool follows;
  } cases[] = {
      {S_IFDIR | 01777, kStranger, false},  // /tmp: a stranger's link is refused
      {S_IFDIR | 01777, kMe, true},         // the follower's own
      {S_IFDIR | 01777, kDirOwner, true},   // the directory owner's
      {S_IFDIR | 01773, kStranger, false},  // the group bit does not matter
      {S_IFDIR | 00777, kStranger, false},  // not sticky, still anyone's to plant in
      {S_IFDIR | 00777, kDirOwner, true},
      {S_IFDIR | 00775, kStranger, true},  // group-writable only
      {S_IFDIR | 01755, kStranger, true},  // not world-writable
      {S_IFDIR | 00755, kStranger, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MayFollowLink(Stat(c.linkOwner, S_IFLNK | 0777), Stat(kDirOwner, c.dirMode), kMe),
              c.follows)
        << std::oct << c.dirMode << std::dec << " link of " << c.linkOwner;
  }
}

// Root's door writes the drop file, a bulletin or a record file at path; which links on
// the way it may follow.
TEST_F(SafeOpen, AWriteFollowsOnlyTheLinksTheRuleAllows) {
  const std::optional<OtherUser> nobody = NobodyWhenRoot();
  if (!nobody) GTEST_SKIP() << "needs root and the user nobody";
  const fs::path sticky = Dir("sticky", 01777);
  const fs::path stickyOfNobody = Dir("nobodys", 01777, nobody);
  const fs::path plain = Dir("plain", 0755);
  const fs::path secretDir = Dir("root-only", 0700);

  struct Case {
    const char* name;
    fs::path path;  // what the door writes
    bool followed;
    fs::path link;  // the planted link: path itself, or a directory on the way
  };
  // Each case links to a file of its own in the root-only directory.
  const auto secret = [&](const char* name) { return secretDir / name; };
  std::vector<Case> cases;
  const auto add = [&](const char* name, const fs::path& at, std::optional<OtherUser> owner,
                       bool followed) {
    Put(secret(name), "secret\n");
    EXPECT_TRUE(PlantLink(secret(name), at, owner)) << name;
    cases.push_back({name, at, followed, at});
  };
  add("stranger-in-sticky", sticky / "DOOR.SYS", nobody, false);
  add("own-in-sticky", sticky / "OWN.SYS", std::nullopt, true);
  add("dir-owner-in-sticky", stickyOfNobody / "DOOR.SYS", nobody, true);
  add("stranger-in-plain", plain / "DOOR.SYS", nobody, true);
  // A chain: the sysop's own link leads to the stranger's one.
  Put(secret("chain"), "secret\n");
  ASSERT_TRUE(PlantLink(secret("chain"), sticky / "CHAIN.END", nobody));
  ASSERT_TRUE(PlantLink(sticky / "CHAIN.END", plain / "CHAIN.SYS"));
  cases.push_back({"chain", plain / "CHAIN.SYS", false, plain / "CHAIN.SYS"});
  // A directory on the way: the stranger's link stands for the node directory.
  Put(secret("NODE.SYS"), "secret\n");
  ASSERT_TRUE(PlantLink(secretDir, sticky / "node1", nobody));
  cases.push_back({"directory-on-the-way", sticky / "node1" / "NODE.SYS", false, sticky / "node1"});

  for (const Case& c : cases) {
    const fs::path target =
        c.name == std::string("directory-on-the-way") ? secretDir / "NODE.SYS" : secret(c.name);
    const ReplaceFailure replaced = ReplaceFileContents(c.path.string(), "written\r\n");
    FileFailure opened;
    const int fd = OpenRegularFile(c.path.string(), O_RDWR | O_CREAT, 0666, opened);
    if (fd >= 0) ::close(fd);
    if (c.followed) {
      EXPECT_FALSE(replaced.failed()) << c.name << ": " << replaced.what;
      EXPECT_GE(fd, 0) << c.name << ": " << opened.what;
      EXPECT_EQ(Get(target), "written\r\n") << c.name;
      EXPECT_TRUE(IsLink(c.link)) << c.name << ": the link itself must stay";
    } else {
      EXPECT_EQ(replaced.err, EACCES) << c.name << ": " << replaced.what;
      EXPECT_EQ(fd, -1) << c.name;
      EXPECT_EQ(opened.err, EACCES) << c.name;
      EXPECT_EQ(Get(target), "secret\n") << c.name;
      EXPECT_TRUE(IsLink(c.link)) << c.name;
    }
  }
  EXPECT_EQ(Entries(secretDir), static_cast<int>(cases.size())) << "a temporary file was left";
}

TEST_F(SafeOpen, NothingButARegularFileIsEverReplacedOrWritten) {
  const fs::path fifo = dir / "FIFO.SYS";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  const fs::path directory = dir / "DIR.SYS";
  fs::create_directories(directory);
  // The device is the test's own, and a link to it stands in the drop file's place.
  const fs::path device = dir / "DEVICE.SYS";
  const bool haveDevice = test::MakeNullDevice(dir / "null") && PlantLink(dir / "null", device);

  const struct {
    fs::path path;
    bool (*still)(const fs::path&);
  } cases[] = {
      {fifo, [](const fs::path& p) { return fs::is_fifo(p); }},
      {directory, [](const fs::path& p) { return fs::is_directory(p); }},
      {device, [](const fs::path& p) { return fs::is_character_file(p); }},
  };
  for (const auto& c : cases) {
    if (c.path == device && !haveDevice) continue;
    const ReplaceFailure replaced =
        ReplaceFileContents(c.path.string(), "written\r\n", LockedDirectory::RewriteInPlace);
    EXPECT_TRUE(replaced.notRegular) << c.path << ": " << replaced.what;
    EXPECT_NE(replaced.what.find("not a regular file"), std::string::npos) << replaced.what;
    EXPECT_TRUE(c.still(c.path)) << c.path << " was replaced";
    for (const int flags : {O_RDONLY, O_WRONLY, O_RDWR | O_CREAT}) {
      FileFailure opened;
      const int fd = OpenRegularFile(c.path.string(), flags, 0666, opened);
      EXPECT_EQ(fd, -1) << c.path;
      if (fd >= 0) ::close(fd);
      EXPECT_TRUE(opened.notRegular || opened.err == EISDIR) << c.path << ": " << opened.what;
    }
  }
  EXPECT_EQ(Entries(dir), haveDevice ? 4 : 2) << "a temporary file was left";
}

TEST_F(SafeOpen, TheSysopsOwnLinkIsWrittenThroughAndStays) {
  const fs::path bbs = Dir("bbs", 0755);
  const fs::path node = Dir("node", 0755);
  Put(bbs / "DOOR.SYS", "old\r\n");
  ::chmod((bbs / "DOOR.SYS").c_str(), 0640);
  ASSERT_TRUE(PlantLink("../bbs/DOOR.SYS", node / "DOOR.SYS"));
  const ReplaceFailure replaced = ReplaceFileContents((node / "DOOR.SYS").string(), "new\r\n");
  EXPECT_FALSE(replaced.failed()) << replaced.what;
  EXPECT_TRUE(IsLink(node / "DOOR.SYS"));
  EXPECT_EQ(Get(bbs / "DOOR.SYS"), "new\r\n");
  EXPECT_EQ(fs::status(bbs / "DOOR.SYS").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Entries(bbs), 1);
}

// The walk follows links as the kernel does where the rule lets it: a relative target from
// the link's own directory, an absolute one from /, ".." from where the walk really is.
TEST_F(SafeOpen, TheWalkFollowsLinksFromTheirOwnDirectoryAndStopsAtALoop) {
  const fs::path a = Dir("a", 0755);
  const fs::path b = Dir("b/deep", 0755);
  Put(b / "FILE", "b's\n");
  ASSERT_TRUE(PlantLink("../b/deep", a / "rel"));
  ASSERT_TRUE(PlantLink(b.string(), a / "abs"));
  ASSERT_TRUE(PlantLink("rel/FILE", a / "chain"));
  ASSERT_TRUE(PlantLink("loop", a / "loop"));
  ASSERT_TRUE(PlantLink("deep/../NEW", dir / "b" / "up"));
  const struct {
    fs::path path;
    int err;
    std::string content;  // what the open reads
  } cases[] = {
      {a / "rel" / "FILE", 0, "b's\n"},
      {a / "abs" / "FILE", 0, "b's\n"},
      {a / "chain", 0, "b's\n"},
      {a / "rel" / ".." / "deep" / "FILE", 0, "b's\n"},
      {a / "loop", ELOOP, ""},
      {a / "loop" / "FILE", ELOOP, ""},
      {a / "rel" / "FILE" / "x", ENOTDIR, ""},
      {a / "none" / "FILE", ENOENT, ""},
  };
  for (const auto& c : cases) {
    FileFailure failed;
    const int fd = OpenRegularFile(c.path.string(), O_RDONLY, 0, failed);
    if (c.err == 0) {
      ASSERT_GE(fd, 0) << c.path << ": " << failed.what;
      char buf[16] = {};
      EXPECT_EQ(std::string(buf, static_cast<std::size_t>(::read(fd, buf, sizeof buf))), c.content);
      ::close(fd);
    } else {
      EXPECT_EQ(fd, -1) << c.path;
      EXPECT_EQ(failed.err, c.err) << c.path << ": " << failed.what;
    }
  }
  // A link to a file not yet there: it is made where the link points.
  FileFailure failed;
  const int fd = OpenRegularFile((dir / "b" / "up").string(), O_RDWR | O_CREAT, 0666, failed);
  ASSERT_GE(fd, 0) << failed.what;
  ::close(fd);
  EXPECT_TRUE(fs::is_regular_file(dir / "b" / "NEW"));
  EXPECT_TRUE(IsLink(dir / "b" / "up"));
}

// Where the kernel lets anyone make a hard link to any file (fs.protected_hardlinks off), a
// second name for a file of the door's user in a world-writable directory writes nothing.
TEST_F(SafeOpen, AFileWithTwoNamesInAWorldWritableDirectoryIsNotWritten) {
  const fs::path shared = Dir("shared", 0777);
  const fs::path plain = Dir("plain", 0755);
  const fs::path secretDir = Dir("secret", 0700);
  Put(secretDir / "KEPT", "secret\n");
  const std::optional<OtherUser> nobody = NobodyWhenRoot();
  for (const char* name : {"PLAYERS.DAT", "HIGH15.ANS", "DOOR.SYS"}) {
    ASSERT_EQ(::link((secretDir / "KEPT").c_str(), (shared / name).c_str()), 0);
    if (nobody) {
      // Whoever the file belongs to: the door's user, or another.
      ASSERT_EQ(::chown((shared / name).c_str(), nobody->uid, nobody->gid), 0);
    }
    FileFailure opened;
    const int fd = OpenRegularFile((shared / name).string(), O_RDWR | O_CREAT, 0666, opened);
    EXPECT_EQ(fd, -1) << name;
    if (fd >= 0) ::close(fd);
    EXPECT_EQ(opened.err, EACCES) << name << ": " << opened.what;
    for (const LockedDirectory locked : {LockedDirectory::Fail, LockedDirectory::RewriteInPlace}) {
      const ReplaceFailure replaced =
          ReplaceFileContents((shared / name).string(), "written\r\n", locked);
      EXPECT_EQ(replaced.err, EACCES) << name << ": " << replaced.what;
    }
    // Read it may be, as any file the door's user can read.
    FileFailure read;
    const int in = OpenRegularFile((shared / name).string(), O_RDONLY, 0, read);
    EXPECT_GE(in, 0) << read.what;
    if (in >= 0) ::close(in);
    if (nobody) {
      ASSERT_EQ(::chown((shared / name).c_str(), 0, 0), 0);
    }
  }
  EXPECT_EQ(Get(secretDir / "KEPT"), "secret\n");
  EXPECT_EQ(Entries(shared), 3) << "a temporary file was left";
  // Where only its owner may make names, a second name is the owner's business.
  ASSERT_EQ(::link((secretDir / "KEPT").c_str(), (plain / "DOOR.SYS").c_str()), 0);
  EXPECT_FALSE(ReplaceFileContents((plain / "DOOR.SYS").string(), "new\r\n", LockedDirectory::Fail)
                   .failed());
}

// A node killed in the middle of a replacement leaves its temporary file; the next
// replacement of the same file removes those of the door's user that no process holds.
TEST_F(SafeOpen, AReplacementRemovesTheTemporaryFilesOfKilledReplacements) {
  const std::optional<OtherUser> nobody = NobodyWhenRoot();
  const fs::path data = Dir("data", 0777);
  Put(data / "HIGH15.ANS", "old\r\n");
  const fs::path left = data / ".HIGH15.ANS.a1B2c3D4";       // a killed node's: removed
  const fs::path held = data / ".HIGH15.ANS.hEld0000";       // a live node's: kept
  const fs::path others = data / ".HIGH15.ASC.a1B2c3D4";     // another file's: kept
  const fs::path shorter = data / ".HIGH15.ANS.a1B2";        // not the door's name: kept
  const fs::path strangers = data / ".HIGH15.ANS.nob0dy00";  // another user's: kept
  for (const fs::path& p : {left, held, others, shorter, strangers}) Put(p, "half a bulletin");
  if (nobody) {
    ASSERT_EQ(::chown(strangers.c_str(), nobody->uid, nobody->gid), 0);
  }

  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::alarm(30);  // never outlives a test that stopped early
    const int fd = ::open(held.c_str(), O_RDONLY);
    const bool locked = fd >= 0 && ::flock(fd, LOCK_EX) == 0;
    if (::write(ready[1], locked ? "1" : "0", 1) != 1) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  char got = 0;
  ASSERT_EQ(::read(ready[0], &got, 1), 1);
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_EQ(got, '1');

  EXPECT_FALSE(ReplaceFileContents((data / "HIGH15.ANS").string(), "new\r\n").failed());
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  EXPECT_EQ(Get(data / "HIGH15.ANS"), "new\r\n");
  EXPECT_FALSE(fs::exists(left));
  EXPECT_TRUE(fs::exists(held));
  EXPECT_TRUE(fs::exists(others));
  EXPECT_TRUE(fs::exists(shorter));
  EXPECT_TRUE(fs::exists(strangers));
  EXPECT_EQ(Entries(data), 5);
}

// A root node killed between handing its new file to the old file's owner and the rename
// leaves a temporary file of that owner's: the next replacement of the same file removes it
// too, unless a live process holds it.
TEST_F(SafeOpen, AReplacementByRootRemovesTheTemporaryFilesItHandedToTheFilesOwner) {
  const std::optional<OtherUser> nobody = NobodyWhenRoot();
  if (!nobody) GTEST_SKIP() << "needs root and the user nobody";
  const fs::path node = Dir("node", 0755);
  Put(node / "DOOR.SYS", "old\r\n");
  const fs::path left = node / ".DOOR.SYS.k1LLed00";
  const fs::path held = node / ".DOOR.SYS.hEld0000";
  for (const fs::path& p : {node / "DOOR.SYS", left, held}) {
    if (p != node / "DOOR.SYS") Put(p, "half a drop file");
    ASSERT_EQ(::chown(p.c_str(), nobody->uid, nobody->gid), 0);
    ASSERT_EQ(::chmod(p.c_str(), 0600), 0);
  }
  const int holder = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);  // a live node's, locked
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  EXPECT_FALSE(ReplaceFileContents((node / "DOOR.SYS").string(), "new\r\n").failed());
  ::close(holder);
  EXPECT_EQ(Get(node / "DOOR.SYS"), "new\r\n");
  EXPECT_FALSE(fs::exists(left));
  EXPECT_TRUE(fs::exists(held));
  EXPECT_EQ(Entries(node), 2);
}

// A replaced file is data: it keeps only the read and write bits of its old mode, and, when
// root replaces another user's file, that user stays its owner.
TEST_F(SafeOpen, AReplacedFileKeepsItsOwnerAndOnlyItsReadAndWriteBits) {
  const std::optional<OtherUser> nobody = NobodyWhenRoot();
  const struct {
    mode_t before, after;
  } cases[] = {{06755, 0644}, {04777, 0666}, {01644, 0644}, {0640, 0640}, {0700, 0600}};
  for (const LockedDirectory locked : {LockedDirectory::Fail, LockedDirectory::RewriteInPlace}) {
    for (const auto& c : cases) {
      const fs::path p = dir / "DOOR.SYS";
      Put(p, "old\r\n");
      if (nobody) {
        ASSERT_EQ(::chown(p.c_str(), nobody->uid, nobody->gid), 0);
      }
      ASSERT_EQ(::chmod(p.c_str(), c.before), 0);
      const ReplaceFailure replaced = ReplaceFileContents(p.string(), "new\r\n", locked);
      EXPECT_FALSE(replaced.failed()) << replaced.what;
      struct stat st {};
      ASSERT_EQ(::stat(p.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, c.after) << std::oct << c.before;
      if (nobody) {
        EXPECT_EQ(st.st_uid, nobody->uid) << std::oct << c.before;
        EXPECT_EQ(st.st_gid, nobody->gid) << std::oct << c.before;
      }
      EXPECT_EQ(Get(p), "new\r\n");
      fs::remove(p);
    }
  }
  // A new file is never a program either, whatever the umask lets through.
  const mode_t mask = ::umask(0);
  const ReplaceFailure created = ReplaceFileContents((dir / "NEW.SYS").string(), "new\r\n");
  ::umask(mask);
  EXPECT_FALSE(created.failed()) << created.what;
  EXPECT_EQ(fs::status(dir / "NEW.SYS").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
  EXPECT_EQ(Entries(dir), 1) << "a temporary file was left";
}

// The door runs as another user than the BBS that owns the node directory: it may write the
// drop file but make no file beside it, or (sticky) not rename over it.
TEST_F(SafeOpen, ADirectoryThatTakesNoNewFileGetsTheFileRewrittenInPlace) {
  const std::optional<OtherUser> nobody = NobodyWhenRoot();
  struct Case {
    const char* name;
    mode_t dirMode;
    bool fileOfTheDoorUser;  // else the file is the directory owner's, mode 0666
  };
  std::vector<Case> cases = {{"read-only directory", 0555, true}};
  if (nobody) cases.push_back({"sticky directory", 01777, false});

  for (const Case& c : cases) {
    for (const LockedDirectory locked : {LockedDirectory::Fail, LockedDirectory::RewriteInPlace}) {
      const fs::path node = dir / (std::string(c.name) + std::to_string(static_cast<int>(locked)));
      fs::create_directories(node);
      const fs::path drop = node / "DOOR.SYS";
      Put(drop, "a much longer old drop file\r\n");
      ::chmod(drop.c_str(), c.fileOfTheDoorUser ? 0644 : 0666);
      if (nobody && c.fileOfTheDoorUser) {
        ASSERT_EQ(::chown(drop.c_str(), nobody->uid, nobody->gid), 0);
      }
      ::chmod(node.c_str(), c.dirMode);
      struct stat before {};
      ASSERT_EQ(::stat(drop.c_str(), &before), 0);

      int result = 0;
      if (nobody) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
          if (::setgid(nobody->gid) != 0 || ::setuid(nobody->uid) != 0) ::_exit(100);
          const ReplaceFailure f = ReplaceFileContents(drop.string(), "new\r\n", locked);
          ::_exit(f.notRegular ? 101 : (f.err > 99 ? 99 : f.err));
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        result = WEXITSTATUS(status);
      } else {
        const ReplaceFailure f = ReplaceFileContents(drop.string(), "new\r\n", locked);
        result = f.notRegular ? 101 : f.err;
      }
      ::chmod(node.c_str(), 0755);
      struct stat st {};
      ::stat(drop.c_str(), &st);
      if (locked == LockedDirectory::Fail) {
        EXPECT_TRUE(result == EACCES || result == EPERM) << c.name << ": " << result;
        EXPECT_EQ(Get(drop), "a much longer old drop file\r\n") << c.name;
      } else {
        EXPECT_EQ(result, 0) << c.name;
        EXPECT_EQ(Get(drop), "new\r\n") << c.name;
        EXPECT_EQ(st.st_ino, before.st_ino) << c.name << ": rewritten where it is";
      }
      EXPECT_EQ(Entries(node), 1) << c.name << ": a temporary file was left";
    }
  }
}

}  // namespace
}  // namespace ct
