// SPDX-License-Identifier: MIT
// `cherrytumbler --check`: start-up, SETUP.DAT and the data directory read as a visit reads
// them, on a platform that opens no line, connects nowhere, shows nothing and never waits.
#include "game/check.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/base.h"
#include "bbs/bbs.h"
#include "door/door.h"
#include "game/data_directory.h"
#include "game/game_state.h"
#include "game/installed_tree.h"
#include "game/setup_file.h"
#include "platform/parts.h"
#include "platform/platform.h"
#include "records/records.h"

namespace ct {

namespace {

// The same value as 0x1954, the port status that RefreshLine takes as the FOSSIL driver's answer.
constexpr std::int16_t kFossilAnswer = 6484;
constexpr std::string_view kSetupFileName = "SETUP.DAT";
constexpr std::string_view kErrorLogName = "JAMBWERK.ERR";
constexpr int kMostDropLines = 80;
// AddStartupEnd cuts this off the front of logged lines, since the check prints its own heading
// for a problem.
constexpr std::string_view kReportPrefix = "cherrytumbler: ";

// The real clock, but every sleep is taken as done at once: the waits of start-up's messages
// are for a sysop reading a screen, which the check does not show.
class CheckClock : public Clock {
 public:
  // Keeps a reference only, so the real clock must outlive this object.
  explicit CheckClock(Clock& real) : real_(real) {}
  TimeOfDay Now() override { return real_.Now(); }
  CalendarDate Today() override { return real_.Today(); }
  // Skipped time is added here, so a loop that sleeps until a deadline still reaches it: after
  // SleepMs(2000) this reads at least 2000 ms later, though no time was spent. Now and Today stay
  // at the true time.
  std::int64_t MonotonicMs() override { return real_.MonotonicMs() + skippedMs_; }
  // A zero or negative wait adds nothing, so the monotonic time cannot run backwards.
  void SleepMs(int ms) override { skippedMs_ += ms > 0 ? ms : 0; }

 private:
  Clock& real_;
  std::int64_t skippedMs_ = 0;
};

// An empty string means that no key is waiting, which ends a loop such as the one in
// QueueSysopKeys on its first read.
class NoKeys : public LocalKeyboard {
 public:
  std::string ReadKey() override { return {}; }
  void Flush() override {}
};

// The caller's line as start-up opens it, judged instead of opened: a FOSSIL-mode line is
// always there; a serial device must exist and be readable and writable by this user.
class CheckLine : public SerialLine {
 public:
  // Port and mode are kept for LineText to describe later. The status is written in FOSSIL mode
  // only; a serial device reports through the return value and OpenProblem.
  bool Open(int port, LineMode mode, int irq, std::int16_t& status) override {
    (void)irq;
    port_ = port;
    fossil_ = mode == LineMode::Fossil;
    // Cleared so that the reason for an earlier failed open does not stay behind after a good one.
    problem_.clear();
    if (fossil_) {
      status = kFossilAnswer;
      open_ = true;
      return true;
    }
    device_ = PosixSerialLine::DevicePath(port);
    const PathAccess access = AccessOf(device_);
    // Existence is asked first, because a missing device would otherwise be reported as one with
    // wrong permissions.
    if (!access.exists) {
      problem_ = device_ + ": no such device";
    } else if (!access.readable || !access.writable) {
      problem_ = device_ + ": not readable and writable by user " + EffectiveUserText();
    }
    open_ = problem_.empty();
    return open_;
  }
  void Close() override { open_ = false; }
  bool IsOpen() const override { return open_; }
  // Output is accepted and dropped, so code that sends carries on as if the caller had received
  // it.
  bool Send(std::string_view) override { return true; }
  // Together with InputWaiting this is a silent caller: nothing waits, and a read gives -1 instead
  // of a byte.
  int ReadByte() override { return -1; }
  bool InputWaiting() override { return false; }
  void PurgeInput() override {}
  // The carrier is always reported present, so that start-up does not end for a lost caller who
  // was not there to begin with.
  bool CarrierLost() override { return false; }
  std::string OpenProblem() const override { return problem_; }

  int port() const { return port_; }
  bool fossil() const { return fossil_; }
  const std::string& device() const { return device_; }

 private:
  int port_ = 0;
  bool fossil_ = false;
  bool open_ = false;
  std::string device_;
  std::string problem_;
};

// A closed descriptor makes fstat fail and counts as no socket.
bool IsSocket(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

// The Linux platform for what start-up asks of the system (the environment, the clock, whether
// the standard streams are missing), and the check's own answers where a visit would act.
class CheckPlatform : public Platform {
 public:
  // The check's clock wraps the one inside real_, which is possible here because real_ is declared
  // before clock_ and so is built first.
  CheckPlatform() : clock_(real_.clock()) {}

  Clock& clock() override { return clock_; }
  LocalKeyboard& keyboard() override { return keys_; }
  SerialLine& line() override { return line_; }
  LocalConsole& console() override { return console_; }
  // The four waits only move the check's clock forward by the full time asked, as if nothing had
  // come in; a timeout then runs out at once.
  void WaitForInput(int ms) override { clock_.SleepMs(ms); }
  void WaitForCaller(int ms) override { clock_.SleepMs(ms); }
  void WaitForHangUp(int ms) override { clock_.SleepMs(ms); }
  void WaitForLineRoom(int ms) override { clock_.SleepMs(ms); }
  std::optional<std::string> GetEnv(const std::string& name) override { return real_.GetEnv(name); }
  int RunShell() override { return -1; }
  void AttachLocalScreen(bool) override {}
  // A descriptor that is not a socket is refused, as the caller of this method must be told, and
  // socket_ keeps its old value.
  bool UseCallerSocket(int fd) override {
    if (!IsSocket(fd)) return false;
    socket_ = fd;
    return true;
  }
  // True for a socket taken over by descriptor, for a target that would be connected to, or when
  // standard input is itself a socket.
  bool CallerLineIsSocket() override {
    return socket_ >= 0 || connectTarget_.has_value() || IsSocket(STDIN_FILENO);
  }
  bool CallerStreamsMissing() override { return real_.CallerStreamsMissing(); }
  // Success is claimed without a connection so that start-up goes on; the target is kept for
  // LineText to name.
  bool ConnectCallerSocket(const std::string& target, std::string& problem) override {
    (void)problem;
    connectTarget_ = target;  // never tried: a board may serve only its first connection
    return true;
  }

  const CheckLine& checkLine() const { return line_; }
  int socket() const { return socket_; }
  const std::optional<std::string>& connectTarget() const { return connectTarget_; }

 private:
  // Must stay ahead of clock_: members are built in the order of declaration and destroyed in
  // reverse, and clock_ refers to the clock in here.
  PosixPlatform real_;
  CheckClock clock_;
  NoKeys keys_;
  CheckLine line_;
  LocalConsole console_;
  // -1 stands for no inherited socket; descriptor 0 is a valid one, hence the tests for >= 0.
  int socket_ = -1;
  std::optional<std::string> connectTarget_;
};

struct Problem {
  int code;  // the fault a visit ends with; 0 for a refusal without one
  std::string text;
};

// Gathered through the whole run and printed at the end. One problem is enough to make the result
// a refusal and the exit code 1; warnings change neither.
struct Report {
  std::vector<Problem> problems;
  std::vector<std::string> warnings;
};

void Say(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
}

// The quotes make an empty name or blanks at its ends visible in the report.
std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

// A fault start-up ended with: raised through the trap, or logged on its way to a plain end.
void AddStartupEnd(Report& report, const Fault* fault) {
  // A null pointer means that start-up ended through RunEnded, which carries no message, so the
  // text has to come from the session's log instead.
  if (fault != nullptr) {
    report.problems.push_back({fault->code, fault->what()});
    return;
  }
  std::string text;
  // Each line is copied, since the prefix is cut from it while the session's own list stays as it
  // was. Logged lines "cherrytumbler: A" and "B" become the single text "A; B".
  for (std::string line : session.check.reports) {
    if (line.rfind(kReportPrefix, 0) == 0) line.erase(0, kReportPrefix.size());
    text += (text.empty() ? "" : "; ") + line;
  }
  report.problems.push_back({session.check.loggedCode, text});
}

// One row for each kind the report can name: its usual file name and the rule by which the path
// was recognised.
struct KindText {
  DropFileKind kind;
  const char* name;
  const char* how;
};
constexpr KindText kKindTexts[] = {
    {DropFileKind::PcboardSys, "PCBOARD.SYS", "its path ends in PCBOARD.SYS"},
    {DropFileKind::UsersSys, "USERS.SYS",
     "its path ends in USERS.SYS (PCBOARD.SYS read beside it)"},
    {DropFileKind::DoorSys, "DOOR.SYS", "its path ends in DOOR.SYS"},
    {DropFileKind::CallInfoBbs, "CALLINFO.BBS", "its path ends in CALLINFO.BBS"},
    {DropFileKind::DorInfoDef, "DORINFOx.DEF",
     "DORINFO stands in the last 12 characters of its path"},
    {DropFileKind::SfDoorsDat, "SFDOORS.DAT", "its path ends in SFDOORS.DAT"},
    {DropFileKind::UserInfoDat, "USERINFO.DAT",
     "its path ends in USERINFO.DAT (the DOOR.SYS beside it read first)"},
    {DropFileKind::GtUserBbs, "GTUSER.BBS", "its path ends in GTUSER.BBS"},
    {DropFileKind::TriBbsSys, "TRIBBS.SYS", "its path ends in TRIBBS.SYS"},
    {DropFileKind::Door32Sys, "DOOR32.SYS", "its path ends in DOOR32.SYS"},
};

// Null for a kind without a row, on which PrintStartup leaves out the drop file and its layout.
const KindText* KindTextOf(DropFileKind kind) {
  for (const KindText& k : kKindTexts) {
    if (k.kind == kind) return &k;
  }
  return nullptr;
}

// What the readers found about the layout: the boards' own shapes they know.
std::string LayoutText() {
  std::string text;
  // Puts "; " between parts only, so that each finding below can be absent without leaving a stray
  // separator. With no finding at all the text stays empty and no layout line is printed.
  const auto add = [&](const std::string& part) { text += (text.empty() ? "" : "; ") + part; };
  const DropFileKind kind = session.bbs.dropFileKind;
  if (kind == DropFileKind::DoorSys || kind == DropFileKind::TriBbsSys ||
      kind == DropFileKind::CallInfoBbs || kind == DropFileKind::DorInfoDef ||
      kind == DropFileKind::Door32Sys || kind == DropFileKind::SfDoorsDat) {
    // The file is read once more just to count its lines. A fault here costs only the count: it is
    // an extra detail, and start-up's own reading has already been judged.
    try {
      int present = 0;
      ReadDropLines(session.startup.dropFilePath, kMostDropLines, false, 0, present);
      add(std::to_string(present) + " lines");
    } catch (const Fault&) {
    }
  }
  // The variant holds one kind of fields at a time, so at most one of the three pointers taken
  // from it is not null.
  const auto* doorSys = std::get_if<DoorSysFields>(&session.dropFields);
  if (doorSys != nullptr && doorSys->doorSysWithoutLine5 != 0) {
    add("Icy Board's 51-line DOOR.SYS (no DTE-speed line 5), written back in that layout");
  }
  const auto* tribbs = std::get_if<TriBbsFields>(&session.dropFields);
  if (tribbs != nullptr && tribbs->tribbsWithoutBirthDate != 0) {
    add("Icy Board's TRIBBS.SYS without a birth date, written back in that layout");
  }
  const auto* pcboard = std::get_if<PcboardFields>(&session.dropFields);
  if (pcboard != nullptr) {
    const PcboardRecords& kept = pcboard->records;
    // An empty path means that no PCBOARD.DAT was found, and then there is no USERS file or record
    // number worth showing.
    if (pcboard->pcboardDatPath.empty()) {
      add("no PCBOARD.DAT beside it and no PCBDAT, as WWIV, Synchronet and Icy Board write it: "
          "the USERS record is not read, only the drop files are written back");
    } else {
      add("PCBOARD.DAT " + pcboard->pcboardDatPath + ", USERS file " + kept.usersPath +
          ", caller record " + std::to_string(kept.usersRecordNumber) +
          (kept.usersRecordInFile ? "" : " (past the file's end: that file is left alone)"));
    }
  }
  if (kind == DropFileKind::Door32Sys) {
    add("comm type " + std::to_string(session.bbs.callerCommType) + ", handle " +
        std::to_string(session.bbs.callerHandle));
  }
  return text;
}

// The order matters: fstat must succeed before the mode in st means anything, and a terminal is
// recognised before the other character devices.
std::string StreamText(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return "closed";
  if (::isatty(fd) != 0) {
    // ttyname can return null even for a terminal, and building a string from null is undefined,
    // hence the fallback text.
    const char* name = ::ttyname(fd);
    return std::string("the terminal ") + (name != nullptr ? name : "(unnamed)");
  }
  if (S_ISFIFO(st.st_mode)) return "a pipe";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  // The null device is recognised by its device number, not by name, so it is found however the
  // stream was opened.
  struct stat null {};
  if (S_ISCHR(st.st_mode) && ::stat("/dev/null", &null) == 0 && null.st_rdev == st.st_rdev) {
    return "the null device";
  }
  return S_ISREG(st.st_mode) ? "a file" : FileKindText(st.st_mode);
}

// Asked for only after start-up has completed; the serial text at the end therefore states the
// access without testing it again. A local session is settled first, since it has no line whatever
// the other fields say.
std::string LineText(const CheckPlatform& platform) {
  if (session.bbs.localMode == 1) {
    return CommandLineSaysLocal()
               ? "none: a local game on this terminal"
               : "none: the drop file says the session is local, so the door runs on this "
                 "terminal as the sysop's";
  }
  if (session.bbs.useFossil == 1) {
    // A connection target is named ahead of an inherited socket, and the standard streams are what
    // remains when there is neither.
    if (platform.connectTarget()) {
      return "a socket the door connects to at start-up: " + *platform.connectTarget() +
             " (not tried by the check: a board may take only its first connection)";
    }
    if (platform.socket() >= 0) {
      return "the inherited socket on descriptor " + std::to_string(platform.socket());
    }
    return "the standard streams: standard input is " + StreamText(STDIN_FILENO) +
           ", standard output " + StreamText(STDOUT_FILENO);
  }
  return "the serial device " + platform.checkLine().device() + " (COM" +
         std::to_string(platform.checkLine().port()) + "), readable and writable";
}

std::string AccessText(const PathAccess& access) {
  if (access.readable && access.writable) return "readable and writable";
  if (access.readable) return "readable, NOT writable";
  if (access.writable) return "writable, NOT readable";
  return "neither readable nor writable";
}

void CheckRecordFile(Report& report, const SetupFile& setup, std::string_view name,
                     bool directoryWritable) {
  // The name is appended as plain text with no slash added: a data path of "data/" gives "data/"
  // followed by the name.
  const std::string path = setup.dataPath + std::string(name);
  FileFailure failed;
  // Opened for reading only and without O_CREAT, so looking at a missing file does not make one.
  const int fd = OpenRegularFile(path, O_RDONLY, 0, failed);
  // The size is taken from the file just opened, not from the name looked up again.
  struct stat st {};
  // Kept for the jackpot test below, where a file of length 0 must be told apart from one with
  // contents but no usable record.
  const bool empty = fd >= 0 && ::fstat(fd, &st) == 0 && st.st_size == 0;
  if (fd >= 0) ::close(fd);
  std::string text = "  " + std::string(name) + ": " + path + ": ";
  // A missing file is reported but not added to the problems, because a visit can make it.
  if (fd < 0 && failed.err == ENOENT) {
    Say(text + (directoryWritable ? "not there yet; the first visit that needs it makes it"
                                  : "not there, and cannot be made"));
    return;
  }
  if (fd < 0) {
    Say(text + "cannot be used");
    // Something other than a regular file gets its own code; the rest is translated from the errno
    // of the failed open.
    report.problems.push_back(
        {failed.notRegular ? fault::kPathFileAccess : ErrorCodeForErrno(failed.err), failed.what});
    return;
  }
  const PathAccess access = AccessOf(path);
  Say(text + AccessText(access));
  // Only the jackpot file has its contents looked at, and only when it can be written; for the
  // others the access is the whole answer.
  if (name != kJackpotFileName || !access.writable) return;
  // The jackpot a bet is counted against: none readable, or nothing, refuses every bet.
  constexpr double kUnset = -1;
  // The starting value of -1 marks that no record was found: if it is still there after the read,
  // nothing has replaced it.
  double jackpot = kUnset;
  std::optional<double> base;
  try {
    ReadJackpotFile(path, jackpot, base);
  } catch (const Fault& f) {
    report.problems.push_back({f.code, f.what()});
    return;
  }
  // A file of length 0 leaves -1 and gives no warning, a file with contents but no jackpot record
  // also leaves -1 and does, and a stored 0 warns in both cases.
  if ((jackpot == kUnset && !empty) || jackpot == 0) {
    report.warnings.push_back(path +
                              " holds no usable jackpot (no record tagged 1, or a jackpot of 0): "
                              "every bet is refused until it is removed (stop every node first)");
  }
}

// Where the bulletin goes after every orderly quit, and whether this user may put it there.
void CheckBulletinCopy(Report& report, const std::string& name, const std::string& copyTo) {
  const std::string text = "  " + name + " copy: ";
  // An empty setting means that no copy is wanted, so there is nothing to test.
  if (copyTo.empty()) {
    Say(text + "none");
    return;
  }
  const PathAccess target = AccessOf(copyTo);
  std::string file = copyTo;
  // A directory as target gets the bulletin's own name: "/srv/www" and "/srv/www/" both lead to
  // "/srv/www/" plus the name. Anything else is taken as the full name of the copy.
  if (target.isDirectory) file = copyTo + (copyTo.back() == '/' ? "" : "/") + name;
  const PathAccess existing = AccessOf(file);
  // The directory that would hold the copy: "." for a name without a slash, "out" for "out/b.txt",
  // and an empty string for "/b.txt", which is turned into "/" below.
  const std::string dir =
      file.find('/') == std::string::npos ? "." : file.substr(0, file.rfind('/'));
  // An existing copy is overwritten, so its own permission counts; a new one has to be created, so
  // the directory's does.
  const bool writable =
      existing.exists ? existing.writable : AccessOf(dir.empty() ? "/" : dir).writable;
  Say(text + file + (writable ? ": writable" : ": NOT writable"));
  if (!writable) {
    report.warnings.push_back("the copy of " + name + " to " + file +
                              " cannot be written by user " + EffectiveUserText() +
                              ": it is skipped at every quit, without a message");
  }
}

// Goes from the setup file to the directory and then to the files in it, and stops where a failure
// leaves the later steps nothing to look at.
void CheckSetupAndData(Report& report) {
  SetupFile setup;
  try {
    ReadSetupFile(std::string(kSetupFileName), setup);
  } catch (const Fault& f) {
    // Without the setup file the data path and the copy targets are unknown, so the rest is
    // skipped.
    Say(std::string(kSetupFileName) + ": cannot be used");
    report.problems.push_back({f.code, std::string(kSetupFileName) + ": " + f.what()});
    return;
  }
  Say(std::string(kSetupFileName) + ": read");
  const std::string dir = DataDirectoryOf(setup.dataPath);
  const PathAccess access = AccessOf(dir);
  Say("  data directory: " + AbsolutePathText(dir) + " (line 1 " + Quoted(setup.dataPath) + "): " +
      (!access.exists       ? "missing"
       : access.isDirectory ? AccessText(access)
                            : "not a directory"));
  // Reported once for the directory; going on would only repeat the same cause for each record
  // file.
  if (!access.exists) {
    report.problems.push_back(
        {fault::kFileNotFound, "the data directory " + AbsolutePathText(dir) +
                                   " is missing; the door makes no directories: create it, "
                                   "owned by the user the BBS runs doors as"});
    return;
  }
  if (!access.isDirectory) {
    report.problems.push_back(
        {ErrorCodeForErrno(ENOTDIR),
         "the data directory " + AbsolutePathText(dir) + " is not a directory"});
    return;
  }
  // No return here: the access of the single files is still listed, which helps to find what has
  // to be changed.
  if (const std::optional<std::string> problem = DataDirectoryProblem(setup)) {
    report.problems.push_back({fault::kPermissionDenied, *problem});
  }
  // The directory's write access is passed along because it decides what is said of a file that is
  // not there yet.
  for (std::string_view name : kRecordFileNames) {
    CheckRecordFile(report, setup, name, access.writable);
  }
  Say("  " + std::string(kAnsiBulletinName) + ", " + std::string(kAsciiBulletinName) +
      ": rewritten in " + AbsolutePathText(dir) + " at every orderly quit");
  CheckBulletinCopy(report, std::string(kAnsiBulletinName), setup.ansiBulletinCopyTo);
  CheckBulletinCopy(report, std::string(kAsciiBulletinName), setup.asciiBulletinCopyTo);
}

// The log's name has no directory, so it is looked for in the current one. If it does not exist
// yet, that directory must be writable for it to be made. Failing this is only a warning, since a
// visit can run without the log.
void CheckErrorLog(Report& report) {
  const std::string name(kErrorLogName);
  const PathAccess log = AccessOf(name);
  const bool writable = log.exists ? log.writable : AccessOf(".").writable;
  Say(name + ": " + AbsolutePathText(name) + (writable ? ": writable" : ": NOT writable"));
  if (!writable) {
    report.warnings.push_back("the error log " + AbsolutePathText(name) +
                              " cannot be written by user " + EffectiveUserText() +
                              ": a fault would leave no line in it");
  }
}

// A drop file that calls the session local hands the sysop's keys to whoever is on the
// standard streams when they are a terminal and nothing makes them the caller's.
void CheckLocalOnTerminal(Report& report) {
  // A local game asked for on the command line is meant to hold the sysop's keys, and a session
  // that is not local gives no cause for the warning.
  if (CommandLineSaysLocal() || session.bbs.connectSpeedText != "LOCAL") return;
  // Standard input is preferred, and standard output is tried when input is no terminal; the next
  // line then drops the case where neither is one.
  const int fd = ::isatty(STDIN_FILENO) != 0 ? STDIN_FILENO : STDOUT_FILENO;
  if (::isatty(fd) == 0) return;
  const std::string terminal = StreamText(fd);
  // Warned about even though the keys are withheld here, because the protection hangs on the
  // command line alone and goes when /FD is taken out.
  if (StreamsMayBeCallers()) {
    report.warnings.push_back(
        "the drop file says the session is local and the standard streams are " + terminal +
        ": this command line makes them the caller's line, so no sysop key is taken from them; "
        "without /FD whoever types there would hold the sysop's keys, F5's shell included");
    return;
  }
  report.warnings.push_back(
      "the drop file says the session is local and the standard streams are " + terminal +
      ": without /FD whoever types there holds the sysop's keys, F5's shell included; add /FD "
      "unless that terminal is the sysop's own");
}

// Shows what start-up left in the session, also when it ended early: parts whose fields were not
// filled are left out, so the output tells how far it came.
void PrintStartup(const CheckPlatform& platform, bool started) {
  if (!CommandLineSaysLocal() && !session.startup.configFileName.empty()) {
    Say("door configuration file " + session.startup.configFileName +
        (session.startup.dropFilePath.empty() ? ": not read" : ": read"));
    if (!session.startup.dropFilePath.empty()) {
      Say("  drop file: " + session.startup.dropFilePath);
      Say("  BBS: " + Quoted(session.startup.bbsName) + ", sysop " + Quoted(session.bbs.sysopName));
    }
  }
  const KindText* kind = KindTextOf(session.bbs.dropFileKind);
  if (kind != nullptr) {
    // The resolved path is shown only when it differs from the configured one, so that the reader
    // sees which file was really used.
    const std::string found = ResolveDropPath(session.startup.dropFilePath);
    Say("drop file: " + std::string(kind->name) + ", recognised because " + kind->how +
        (found != session.startup.dropFilePath ? "; found as " + found : ""));
    const std::string layout = LayoutText();
    if (!layout.empty()) Say("  layout: " + layout);
  }
  // Without a user name no caller was read, and the node, time and line below would be mere
  // defaults.
  if (session.bbs.userName.empty()) return;
  Say("  caller: " + Quoted(session.bbs.userName) + " (node " +
      std::to_string(session.bbs.nodeNumber) + ", security level " +
      std::to_string(session.bbs.securityLevel) + ")");
  // The minutes at the start are shown, the same count on which RunDoorCheck bases its warning
  // about a visit without time.
  Say("  time left: " + std::to_string(session.bbs.minutesLeftAtStart) + " minutes");
  Say("  line: " + (started ? LineText(platform) : std::string("none: start-up ends before it")));
}

}  // namespace

// Runs the real start-up on the check's platform, then looks at the files, and prints the findings
// last. Returns 0 when no problem was found and 1 otherwise, so a script can use the exit code.
int RunDoorCheck(const std::string& commandTail) {
  ResetSession();
  // Set after the reset, which would otherwise wipe it, and before DoorStartup runs.
  session.check.only = true;
  session.startup.commandLine = commandTail;
  CheckPlatform platform;
  // Installed before start-up so that whatever goes through Plat() reaches the check's own answers
  // and not a real line or screen.
  InstallPlatform(&platform);
  Report report;

  const std::string here = AbsolutePathText(".");
  Say("cherrytumbler --check " + commandTail + ": in " + here + ", as user " + EffectiveUserText() +
      "; nothing is written");
  // Recorded with code 0, as this refusal has no error number. The check still goes on, so that
  // one run shows the other problems too.
  if (const std::optional<std::string> tree = TreeHolding(here, InstalledTrees())) {
    report.problems.push_back({0, "the door refuses to start: " + InstalledTreeText(here, *tree)});
  }

  bool started = false;
  // Both ways in which start-up can end are caught here, and started then stays false. The setup
  // file, the data directory and the error log are checked all the same.
  try {
    DoorStartup();
    started = true;
  } catch (const Fault& f) {
    AddStartupEnd(report, &f);
  } catch (const RunEnded&) {
    AddStartupEnd(report, nullptr);
  }
  PrintStartup(platform, started);
  if (started) CheckLocalOnTerminal(report);
  // Left out when start-up failed, as the minutes may then not have been read. At 0 or below the
  // visit starts but ends at once, so this is a warning and not a problem.
  if (started && session.bbs.minutesLeftAtStart <= 0) {
    report.warnings.push_back("the drop file leaves the caller " +
                              std::to_string(session.bbs.minutesLeftAtStart) +
                              " minutes: the visit would end at once, time used up");
  }
  CheckSetupAndData(report);
  CheckErrorLog(report);

  for (const std::string& warning : report.warnings) Say("warning: " + warning);
  // Code 0 has no error number or text to show, so only the description is printed.
  for (const Problem& p : report.problems) {
    Say(p.code == 0 ? "problem: " + p.text
                    : "problem: error " + std::to_string(p.code) + " (" + ErrorText(p.code) +
                          "): " + p.text);
  }
  // The platform is a local object, so the pointer to it must be withdrawn before this function
  // returns.
  InstallPlatform(nullptr);
  if (report.problems.empty()) {
    Say("result: a visit would start");
    return 0;
  }
  Say("result: a visit would not start (" + std::to_string(report.problems.size()) +
      (report.problems.size() == 1 ? " problem)" : " problems)"));
  return 1;
}

}  // namespace ct
