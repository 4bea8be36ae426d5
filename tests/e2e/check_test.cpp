// SPDX-License-Identifier: MIT
// `cherrytumbler --check` on the built program: every drop file the tests hold and every kind
// staged as a board writes it is recognised and passes; each start-up fault is named with the
// number a visit would end with; nothing is ever written; a local drop file on a pty is warned
// of. Also the refusals of a visit that the check reports: the installed tree and a data
// directory the door's user may not write.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "e2e/bbs_run.h"
#include "support/pty_process.h"

namespace ct::test {
namespace {

constexpr int kRunLimitMs = 20000;

struct RunResult {
  int status = -1;  // exit code; -1 when it had to be killed
  std::string out;
  std::string err;
};

// Runs program with args in dir, standard input the null device, standard output and error
// into files; as user `as` when given (root only). Bounded in time.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const fs::path& dir, std::optional<uid_t> as = std::nullopt) {
  const fs::path outFile =
      fs::temp_directory_path() / ("cherry-check-out-" + std::to_string(getpid()));
  const fs::path errFile =
      fs::temp_directory_path() / ("cherry-check-err-" + std::to_string(getpid()));
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) {
      _exit(126);
    }
    if (as && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(*as) != 0)) _exit(126);
    if (chdir(dir.c_str()) != 0) _exit(126);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  RunResult result;
  int status = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRunLimitMs);
  pid_t done = 0;
  while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (done == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  } else if (WIFEXITED(status)) {
    result.status = WEXITSTATUS(status);
  }
  result.out = ReadBytes(outFile);
  result.err = ReadBytes(errFile);
  std::error_code ec;
  fs::remove(outFile, ec);
  fs::remove(errFile, ec);
  return result;
}

RunResult Check(const fs::path& dir, const std::vector<std::string>& words,
                std::optional<uid_t> as = std::nullopt) {
  std::vector<std::string> args = {"--check"};
  args.insert(args.end(), words.begin(), words.end());
  return RunProgram(CHERRY_BINARY, args, dir, as);
}

// Every file below root with its bytes and mode, to show that a run changed nothing.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).string();
    const auto perms = static_cast<int>(fs::symlink_status(entry.path()).permissions());
    files[name] = std::to_string(perms) + ":" +
                  (entry.is_regular_file() ? ReadBytes(entry.path()) : std::string("<dir>"));
  }
  return files;
}

std::string Dump(const RunResult& r) {
  return "status " + std::to_string(r.status) + "\n--- stdout\n" + r.out + "--- stderr\n" + r.err;
}

// Whether user may run the built program: a build tree under a directory only its owner may
// enter (mktemp -d makes them 0700) keeps another user from it, whatever the test shows.
bool UserMayRun(const passwd& user, const char* program) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (setgid(user.pw_gid) != 0 || setuid(user.pw_uid) != 0) _exit(2);
    _exit(access(program, X_OK) == 0 ? 0 : 1);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class CheckTest : public ::testing::Test {
 protected:
  void SetUp() override { root = FreshTempDir("cherry-check"); }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  fs::path root;
};

// The kind --check names for a drop file, by its name.
std::string KindFor(const std::string& fileName) {
  std::string upper = fileName;
  std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
  if (upper.find("DORINFO") != std::string::npos) return "DORINFOx.DEF";
  return upper;
}

// A game directory with the demo's SETUP.DAT layout (data/ and bulletins/ beside it) and a
// door configuration file naming drop.
fs::path GameDirFor(const fs::path& root, const fs::path& drop) {
  const fs::path game = root / "game";
  fs::create_directories(game / "data");
  fs::create_directories(game / "bulletins");
  fs::copy_file(fs::path(CHERRY_DEMO_DIR) / "SETUP.DAT", game / "SETUP.DAT");
  WriteBytes(game / "door.cfg", drop.string() + "\r\nCherry BBS\r\nJane\r\nSysop\r\n");
  return game;
}

// The drop files of real boards and the hand-made ones the reader tests use: each is
// recognised by its kind, gives a caller, and a visit on the standard streams would start.
TEST_F(CheckTest, EveryFixtureDropFileIsRecognisedAndWouldStart) {
  struct Expect {
    const char* dir;
    const char* layout;  // a part of the layout line, or ""
  };
  const std::map<std::string, std::string> layouts = {
      {"icyboard_doorsys", "Icy Board's 51-line DOOR.SYS"},
      {"icyboard_tribbs", "Icy Board's TRIBBS.SYS without a birth date"},
      {"icyboard_pcboard", "no PCBOARD.DAT beside it"},
      {"wwiv_pcboard", "no PCBOARD.DAT beside it"},
      {"synchronet_pcboard", "no PCBOARD.DAT beside it"},
      {"doorsys", "52 lines"},
  };
  int checked = 0;
  for (const auto& fixture : fs::directory_iterator(fs::path(CHERRY_FIXTURES) / "drop")) {
    if (!fixture.is_directory()) continue;
    for (const auto& file : fs::directory_iterator(fixture.path())) {
      const std::string name = file.path().filename().string();
      std::string upper = KindFor(name);
      // Wildcat!'s DOOR.SYS is read through the USERINFO.DAT beside it.
      if (fixture.path().filename() == "userinfo" && upper == "DOOR.SYS") continue;
      SCOPED_TRACE(fixture.path().filename().string() + "/" + name);
      const fs::path here = root / (fixture.path().filename().string() + "-" + name);
      fs::create_directories(here / "node");
      fs::copy(fixture.path(), here / "node");
      const fs::path game = GameDirFor(here, here / "node" / name);
      const auto before = Snapshot(here);
      const RunResult r = Check(game, {"door.cfg", "/FD"});
      EXPECT_EQ(r.status, 0) << Dump(r);
      EXPECT_NE(r.out.find("drop file: " + upper + ", recognised because"), std::string::npos)
          << Dump(r);
      EXPECT_NE(r.out.find("  caller: \""), std::string::npos) << Dump(r);
      EXPECT_NE(r.out.find("  time left: "), std::string::npos) << Dump(r);
      EXPECT_NE(r.out.find("  line: the standard streams"), std::string::npos) << Dump(r);
      EXPECT_NE(r.out.find("result: a visit would start"), std::string::npos) << Dump(r);
      const auto layout = layouts.find(fixture.path().filename().string());
      if (layout != layouts.end()) {
        EXPECT_NE(r.out.find(layout->second), std::string::npos) << Dump(r);
      }
      EXPECT_EQ(Snapshot(here), before) << "the check wrote something";
      EXPECT_EQ(r.err, "");
      ++checked;
    }
  }
  EXPECT_GE(checked, 20);
}

// The write-back fixtures (each staged under the name its kind is known by) and the PCBoard
// records of every version the readers know, with PCBOARD.DAT and the USERS file beside them.
TEST_F(CheckTest, EveryWriteBackAndPcboardFixtureIsRecognisedAndWouldStart) {
  const fs::path fixtures(CHERRY_FIXTURES);
  const fs::path pcboard = fixtures / "pcboard";
  struct Staged {
    std::string fixture;  // below fixtures/
    std::string asName;   // the drop file's name
    std::string kind;
  };
  std::vector<Staged> staged;
  for (const auto& file : fs::directory_iterator(fixtures / "writeback")) {
    const std::string name = file.path().filename().string();
    if (name.find('.') == std::string::npos || name.find(".expected") != std::string::npos ||
        name.find(".kind") != std::string::npos || name.rfind("USERS", 0) == 0) {
      continue;
    }
    std::string asName = name;
    for (const char* kind : {"DOOR", "CALLINFO", "TRIBBS"}) {
      if (name.rfind(kind, 0) == 0 && name.rfind("DOORINFO", 0) != 0) {
        asName = std::string(kind) + name.substr(name.find('.'));
      }
    }
    if (name == "USERINFO.DAT") continue;  // read with a DOOR.SYS beside it, below
    staged.push_back({"writeback/" + name, asName, KindFor(asName)});
  }
  staged.push_back({"writeback/USERINFO.DAT", "USERINFO.DAT", "USERINFO.DAT"});
  for (const char* sys : {"pcboard-128.sys", "pcboard-148.sys"}) {
    staged.push_back({std::string("pcboard/") + sys, "PCBOARD.SYS", "PCBOARD.SYS"});
  }
  for (const auto& file : fs::directory_iterator(pcboard)) {
    const std::string name = file.path().filename().string();
    if (name.rfind("users-", 0) == 0)
      staged.push_back({"pcboard/" + name, "USERS.SYS", "USERS.SYS"});
  }
  for (const Staged& s : staged) {
    SCOPED_TRACE(s.fixture);
    const fs::path here = root / fs::path(s.fixture).filename();
    const fs::path node = here / "node";
    fs::create_directories(node);
    fs::copy_file(fixtures / s.fixture, node / s.asName);
    if (s.kind == "USERINFO.DAT")
      fs::copy_file(fixtures / "writeback/DOOR52.SYS", node / "DOOR.SYS");
    const bool pcboardKind = s.kind == "PCBOARD.SYS" || s.kind == "USERS.SYS";
    if (pcboardKind) {
      if (s.kind == "USERS.SYS") fs::copy_file(pcboard / "pcboard-128.sys", node / "PCBOARD.SYS");
      fs::copy_file(pcboard / "USERS", node / "USERS");
      // PCBOARD.DAT line 29 names the USERS file.
      std::string dat = ReadBytes(pcboard / "PCBOARD.DAT");
      std::size_t at = 0;
      for (int line = 1; line < 29; ++line) at = dat.find('\n', at) + 1;
      dat.replace(at, dat.find('\n', at) - at, (node / "USERS").string() + "\r");
      WriteBytes(node / "PCBOARD.DAT", dat);
    }
    const fs::path game = GameDirFor(here, node / s.asName);
    const auto before = Snapshot(here);
    const RunResult r = Check(game, {"door.cfg", "/FD"});
    EXPECT_EQ(r.status, 0) << Dump(r);
    EXPECT_NE(r.out.find("drop file: " + s.kind + ", recognised because"), std::string::npos)
        << Dump(r);
    EXPECT_NE(r.out.find("result: a visit would start"), std::string::npos) << Dump(r);
    if (pcboardKind) {
      EXPECT_NE(r.out.find("PCBOARD.DAT " + (node / "PCBOARD.DAT").string()), std::string::npos)
          << Dump(r);
    }
    EXPECT_EQ(Snapshot(here), before) << "the check wrote something";
  }
  EXPECT_GE(staged.size(), 18u);
}

// The samples a sysop tries a node with: the demo copied, the samples beside it, every
// sample's door configuration file checked as the README says, and each would start.
TEST_F(CheckTest, EverySampleOfTheExamplesWouldStart) {
  const fs::path samples = fs::path(CHERRY_DEMO_DIR) / ".." / "examples" / "samples";
  const fs::path game = root / "game";
  fs::copy(CHERRY_DEMO_DIR, game, fs::copy_options::recursive);
  fs::copy(samples, game / "samples", fs::copy_options::recursive);
  std::set<std::string> kinds;
  for (const auto& sample : fs::directory_iterator(game / "samples")) {
    SCOPED_TRACE(sample.path().filename().string());
    const RunResult r =
        Check(game, {"samples/" + sample.path().filename().string() + "/door.cfg", "/FD"});
    EXPECT_EQ(r.status, 0) << Dump(r);
    EXPECT_EQ(r.out.find("warning:"), std::string::npos) << Dump(r);
    const std::size_t at = r.out.find("\ndrop file: ");
    ASSERT_NE(at, std::string::npos) << Dump(r);
    kinds.insert(r.out.substr(at + 12, r.out.find(',', at) - at - 12));
  }
  EXPECT_EQ(kinds, (std::set<std::string>{"CALLINFO.BBS", "DOOR.SYS", "DOOR32.SYS", "DORINFOx.DEF",
                                          "GTUSER.BBS", "PCBOARD.SYS", "SFDOORS.DAT", "TRIBBS.SYS",
                                          "USERINFO.DAT", "USERS.SYS"}));
}

// Every kind as the test BBS stages it, the PCBoard kinds with PCBOARD.DAT and the USERS file.
TEST_F(CheckTest, EveryStagedKindNamesItsCallerAndFiles) {
  const std::pair<DropKind, const char*> kinds[] = {
      {DropKind::DoorSys, "DOOR.SYS"},         {DropKind::UserInfoDat, "USERINFO.DAT"},
      {DropKind::PcboardSys, "PCBOARD.SYS"},   {DropKind::UsersSys, "USERS.SYS"},
      {DropKind::CallInfoBbs, "CALLINFO.BBS"}, {DropKind::DorInfoDef, "DORINFOx.DEF"},
      {DropKind::SfDoorsDat, "SFDOORS.DAT"},   {DropKind::GtUserBbs, "GTUSER.BBS"},
      {DropKind::TriBbsSys, "TRIBBS.SYS"},
  };
  for (const auto& [kind, name] : kinds) {
    SCOPED_TRACE(name);
    const fs::path here = root / name;
    const NodeDir n = MakeNodeDir(here / "node", here / "data", kind);
    const auto before = Snapshot(here);
    const RunResult r = Check(n.dir, {n.config.string(), "/FD"});
    EXPECT_EQ(r.status, 0) << Dump(r);
    EXPECT_NE(r.out.find(std::string("drop file: ") + name), std::string::npos) << Dump(r);
    std::string out = r.out;
    std::transform(out.begin(), out.end(), out.begin(), ::toupper);
    EXPECT_NE(out.find("CALLER: \"JOHN"), std::string::npos) << Dump(r);
    EXPECT_NE(r.out.find("time left: 45 minutes"), std::string::npos) << Dump(r);
    EXPECT_NE(r.out.find("data directory: " + (here / "data").string() + " "), std::string::npos)
        << Dump(r);
    EXPECT_NE(r.out.find("PLAYERS.DAT: "), std::string::npos) << Dump(r);
    EXPECT_NE(r.out.find("HIGH15.ANS copy: " + n.bulletins.string() + "/HIGH15.ANS: writable"),
              std::string::npos)
        << Dump(r);
    if (kind == DropKind::PcboardSys || kind == DropKind::UsersSys) {
      EXPECT_NE(r.out.find("caller record "), std::string::npos) << Dump(r);
    }
    EXPECT_EQ(Snapshot(here), before) << "the check wrote something";
  }
}

struct FaultCase {
  const char* name;
  DropKind kind;
  std::function<void(const NodeDir&)> spoil;
  int code;
  const char* named;        // a part of the problem's text
  bool withStreams = true;  // /FD on the check's command line
};

std::string ConfigLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

// Each start-up fault of a visit, and the problems a visit meets after the title.
TEST_F(CheckTest, EveryStartupFaultIsNamedWithItsErrorNumber) {
  const FaultCase cases[] = {
      {"MissingConfigurationFile", DropKind::DoorSys,
       [](const NodeDir& n) { fs::remove(n.config); }, 53, "door.cfg"},
      {"ShortConfigurationFile", DropKind::DoorSys,
       [](const NodeDir& n) {
         WriteBytes(n.config, ConfigLines({n.drop.path.string(), "Cherry BBS", "Jane"}));
       },
       62, "too short"},
      {"MissingDropFile", DropKind::DoorSys, [](const NodeDir& n) { fs::remove(n.drop.path); }, 53,
       "Error reading System File!!"},
      {"DirectoryAsDropFile", DropKind::DoorSys,
       [](const NodeDir& n) {
         fs::remove(n.drop.path);
         fs::create_directory(n.drop.path);
       },
       75, "DOOR.SYS"},
      {"EmptyPcboardSys", DropKind::PcboardSys,
       [](const NodeDir& n) { WriteBytes(n.drop.path, ""); }, 62, "no connect speed"},
      {"UsersSysWithoutPcboardSys", DropKind::UsersSys,
       [](const NodeDir& n) { fs::remove(n.dir / "PCBOARD.SYS"); }, 53, "PCBOARD.SYS"},
      {"MissingUsersFile", DropKind::PcboardSys,
       [](const NodeDir& n) { fs::remove(n.dir / "USERS"); }, 53, "USERS"},
      {"UnknownDropFileName", DropKind::DoorSys,
       [](const NodeDir& n) {
         WriteBytes(n.config, ConfigLines({(n.dir / "EXITINFO.BBS").string(), "Cherry BBS", "Jane",
                                           "Sysop"}));
       },
       64, "EXITINFO.BBS"},
      {"MissingSetupDat", DropKind::DoorSys,
       [](const NodeDir& n) { fs::remove(n.dir / "SETUP.DAT"); }, 53, "SETUP.DAT"},
      {"ShortSetupDat", DropKind::DoorSys,
       [](const NodeDir& n) { WriteBytes(n.dir / "SETUP.DAT", "data/\r\n"); }, 62, "SETUP.DAT"},
      {"MissingDataDirectory", DropKind::DoorSys, [](const NodeDir& n) { fs::remove_all(n.data); },
       53, "is missing"},
      {"SerialPortThatIsNotThere", DropKind::DoorSys,
       [](const NodeDir&) { setenv("CHERRY_COM1", "/nonexistent/ttyS99", 1); }, 68,
       "/nonexistent/ttyS99", false},
      {"RemoteCallerWithoutLine", DropKind::SfDoorsDat,
       [](const NodeDir& n) {
         // The fixture's caller, on port 0 at a connect speed.
         std::string bytes = ReadBytes(fs::path(CHERRY_FIXTURES) / "drop/sfdoors/SFDOORS.DAT");
         bytes.replace(bytes.find("\r\n2\r\n45\r\n"), 9, "\r\n0\r\n45\r\n");
         WriteBytes(n.drop.path, bytes);
       },
       68, "No line for the remote caller", false},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path here = root / c.name;
    const NodeDir n = MakeNodeDir(here / "node", here / "data", c.kind);
    c.spoil(n);
    const auto before = Snapshot(here);
    std::vector<std::string> words = {n.config.string()};
    if (c.withStreams) words.push_back("/FD");
    const RunResult r = Check(n.dir, words);
    unsetenv("CHERRY_COM1");
    EXPECT_EQ(r.status, 1) << Dump(r);
    const std::string problem = "problem: error " + std::to_string(c.code) + " (";
    const std::size_t at = r.out.find(problem);
    ASSERT_NE(at, std::string::npos) << Dump(r);
    EXPECT_NE(r.out.find(c.named, at), std::string::npos) << Dump(r);
    EXPECT_NE(r.out.find("result: a visit would not start"), std::string::npos) << Dump(r);
    EXPECT_EQ(Snapshot(here), before) << "the check wrote something (JAMBWERK.ERR?)";
    EXPECT_EQ(r.err, "");
  }
}

// The door's user may not write the data directory: the visit and the check both say which
// directory and which user, before the title.
TEST_F(CheckTest, DataDirectoryTheUserCannotWriteIsNamedWithTheUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as nobody";
  const passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  if (!UserMayRun(*nobody, CHERRY_BINARY)) GTEST_SKIP() << "nobody may not run " << CHERRY_BINARY;
  fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  const NodeDir n = MakeNodeDir(root / "node", root / "data", DropKind::DoorSys);
  for (const fs::path& p : {root / "node", root / "data", n.bulletins}) {
    fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
  }
  for (const auto& entry : fs::directory_iterator(root / "node")) {
    if (entry.is_regular_file())
      fs::permissions(entry.path(), fs::perms::others_read, fs::perm_options::add);
  }
  const RunResult check = Check(n.dir, {n.config.string(), "/FD"}, nobody->pw_uid);
  EXPECT_EQ(check.status, 1) << Dump(check);
  EXPECT_NE(check.out.find("problem: error 70 (Permission denied): the data directory " +
                           (root / "data").string() + " is not writable by user nobody"),
            std::string::npos)
      << Dump(check);
  EXPECT_NE(check.out.find("warning: the error log " + (n.dir / "JAMBWERK.ERR").string() +
                           " cannot be written by user nobody"),
            std::string::npos)
      << Dump(check);

  // The visit itself, as the BBS's user would run it: ended before the title.
  const RunResult visit =
      RunProgram("/usr/sbin/runuser", {"-u", "nobody", "--", CHERRY_BINARY, "LOCAL"}, n.dir);
  EXPECT_EQ(visit.status, 1) << Dump(visit);
  EXPECT_NE(visit.err.find("the data directory " + (root / "data").string() +
                           " is not writable by user nobody"),
            std::string::npos)
      << Dump(visit);
  EXPECT_NE(visit.err.find("(error 70 in line"), std::string::npos) << Dump(visit);
  EXPECT_NE(visit.err.find("the error log JAMBWERK.ERR was not written: the game directory " +
                           n.dir.string() + " is not writable by user nobody"),
            std::string::npos)
      << Dump(visit);
  EXPECT_FALSE(fs::exists(root / "data" / "PLAYERS.DAT"));

  // The same directory with every file the visit writes there already the user's: it serves,
  // the files being rewritten in place.
  for (const char* name : {"PLAYERS.DAT", "JACKPOT.DAT", "HIGHROLL.DAT", "BROKEBNK.DAT",
                           "PLAYERS.LCK", "HIGH15.ANS", "HIGH15.ASC"}) {
    WriteBytes(root / "data" / name, "");
    ASSERT_EQ(chown((root / "data" / name).c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  }
  const RunResult owned = Check(n.dir, {n.config.string(), "/FD"}, nobody->pw_uid);
  EXPECT_EQ(owned.out.find("problem: error 70"), std::string::npos) << Dump(owned);
}

// A drop file that calls the session local, on a pty without /FD: the check warns that
// whoever is on that pty holds the sysop's keys.
TEST_F(CheckTest, LocalDropFileOnAPtyIsWarnedOf) {
  const NodeDir n = MakeNodeDir(root / "node", root / "data", DropKind::DoorSys);
  std::string bytes = ReadBytes(n.drop.path);
  bytes.replace(0, bytes.find("\r\n"), "COM0:");
  WriteBytes(n.drop.path, bytes);
  for (const bool withStreams : {false, true}) {
    SCOPED_TRACE(withStreams ? "with /FD" : "without /FD");
    PtyOptions o;
    o.workDir = n.dir;
    o.args = {"--check", n.config.string()};
    if (withStreams) o.args.push_back("/FD");
    o.callerLine = true;
    PtyProcess check(CHERRY_BINARY, o);
    const std::optional<int> status = check.WaitExit(kRunLimitMs);
    ASSERT_TRUE(status.has_value());
    std::string out = check.output();
    out.erase(std::remove(out.begin(), out.end(), '\r'), out.end());
    out.erase(std::remove(out.begin(), out.end(), '\n'), out.end());
    EXPECT_NE(out.find("warning: the drop file says the session is local and the standard "
                       "streams are the terminal /dev/pts/"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(withStreams ? "no sysop key is taken from them" : "add /FD"),
              std::string::npos)
        << out;
  }
}

// Inside the tree the package installs, a visit is refused before anything is written, and
// the check says so.
TEST_F(CheckTest, InstalledTreeIsRefused) {
  const fs::path prefix = root / "usr";
  fs::create_directories(prefix / "bin");
  const fs::path demo = prefix / "share" / "cherrytumbler" / "demo";
  fs::create_directories(demo / "data");
  fs::create_directories(demo / "bulletins");
  fs::copy_file(fs::path(CHERRY_DEMO_DIR) / "SETUP.DAT", demo / "SETUP.DAT");
  const fs::path program = prefix / "bin" / "cherrytumbler";
  fs::copy_file(CHERRY_BINARY, program);
  const auto before = Snapshot(demo);

  const RunResult visit = RunProgram(program.string(), {"LOCAL"}, demo / "data");
  EXPECT_EQ(visit.status, 1) << Dump(visit);
  EXPECT_NE(visit.err.find("is inside " + (prefix / "share" / "cherrytumbler").string()),
            std::string::npos)
      << Dump(visit);
  EXPECT_NE(visit.err.find("copy the demo first (cp -r "), std::string::npos) << Dump(visit);

  const RunResult check = RunProgram(program.string(), {"--check", "LOCAL"}, demo);
  EXPECT_EQ(check.status, 1) << Dump(check);
  EXPECT_NE(check.out.find("problem: the door refuses to start"), std::string::npos) << Dump(check);
  EXPECT_EQ(Snapshot(demo), before) << "a refused run wrote into the installed tree";

  // A copy of the demo elsewhere plays.
  fs::copy(demo, root / "copy", fs::copy_options::recursive);
  const RunResult copied = RunProgram(program.string(), {"--check", "LOCAL"}, root / "copy");
  EXPECT_EQ(copied.status, 0) << Dump(copied);
}

}  // namespace
}  // namespace ct::test
