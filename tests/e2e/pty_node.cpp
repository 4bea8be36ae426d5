// SPDX-License-Identifier: MIT
// The door on a pty: started, pumped, held write by write, hung up and reaped.
#include "e2e/pty_node.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>

namespace ct::test {

namespace {

// What one side of a pty writes reaches the other a moment later (the kernel passes it on
// from a work queue): this long without a byte, everything written has come.
constexpr int kSettleMs = 10;

// The monotonic clock keeps deadlines right even when the wall clock is set during a run. 2 s and
// 345678901 ns give 2345.
std::int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Takes its reason from errno, so it must be called straight after the call that failed.
[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Fills side with both ends of a new 25 by 80 pty. The test keeps the slave end open too, so the
// terminal's settings stay readable after the door has gone, and reads on the master do not fail
// just because the door closed its end.
void OpenPty(PtySide& side) {
  side.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (side.master < 0 || grantpt(side.master) != 0 || unlockpt(side.master) != 0) {
    Fail("posix_openpt");
  }
  side.slavePath = ptsname(side.master);
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  ioctl(side.master, TIOCSWINSZ, &ws);
  side.slave = open(side.slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (side.slave < 0) Fail("open pty slave");
  // Non-blocking, because Drain reads until nothing is left and WriteAll must get EAGAIN to know
  // the line is full.
  fcntl(side.master, F_SETFL, fcntl(side.master, F_GETFL) | O_NONBLOCK);
}

// Searches row by row, so text that wraps from one row to the next is not found.
bool ScreenHas(const ScreenModel& screen, const std::string& text) {
  for (int row = 1; row <= ScreenModel::kRows; ++row) {
    if (screen.RowText(row).find(text) != std::string::npos) return true;
  }
  return false;
}

std::string Dump(const ScreenModel& screen) {
  std::string dump;
  for (int row = 1; row <= ScreenModel::kRows; ++row) {
    std::string line = screen.RowText(row);
    for (char& c : line) {
      const auto u = static_cast<unsigned char>(c);
      if (u < 32 || u > 126) c = '.';
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    dump += line + "\n";
  }
  return dump;
}

// Reads what a master has; true when there was something.
bool Drain(PtySide& side) {
  // HangUp leaves the master at -1; from then on there is nothing to read.
  if (side.master < 0) return false;
  bool got = false;
  char buf[8192];
  for (;;) {
    const ssize_t r = read(side.master, buf, sizeof buf);
    if (r > 0) {
      // The raw bytes pile up in output while the same bytes drive the screen, so both must be fed
      // together.
      side.output.append(buf, static_cast<std::size_t>(r));
      side.screen.Feed(std::string_view(buf, static_cast<std::size_t>(r)));
      got = true;
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    return got;
  }
}

// whileFull waits a little for room; false: nobody will make room any more.
void WriteAll(PtySide& side, std::string_view bytes, const std::function<bool()>& whileFull) {
  while (!bytes.empty() && side.master >= 0) {
    const ssize_t n = write(side.master, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // Any other error means the line is dead; the rest of the bytes is dropped without a report.
    if (n < 0 && errno != EAGAIN) return;
    if (!whileFull()) return;
  }
}

}  // namespace

// ---- the running door ------------------------------------------------------------------

BbsNode::BbsNode(const NodeOptions& options) : options_(options) {
  OpenPty(caller_);
  // Taken before the fork, so these are the settings before the door could change them.
  tcgetattr(caller_.slave, &startTermios_);
  // On a Uart line the door needs a second pty as its console; on the other lines the test has to
  // ask for one.
  const bool sysopPty = options.line == LineKind::Uart || options.localTerminal;
  if (sysopPty) {
    OpenPty(local_);
    tcgetattr(local_.slave, &localStartTermios_);
  }
  errorPath_ = options.node.dir / "door-stderr.txt";

  std::vector<std::string> argStrings{CHERRY_BINARY, options.node.config.string()};
  if (options.line == LineKind::Fossil) argStrings.push_back("/FD");
  argStrings.insert(argStrings.end(), options.extraArgs.begin(), options.extraArgs.end());
  std::map<std::string, std::string> env{{"PATH", "/usr/local/bin:/usr/bin:/bin"},
                                         {"TERM", "xterm"},
                                         {"LC_ALL", "C"},
                                         {"SHELL", "/bin/sh"},
                                         {"HOME", fs::temp_directory_path()}};
  // The node offers its screen to monitors in a directory of the test's own, never on the
  // list a real sysop's monitor shows.
  env["CHERRY_MONITOR_DIR"] = (options.node.dir / "monitor").string();
  if (options.line == LineKind::Uart) env["CHERRY_COM1"] = caller_.slavePath;
  if (options.line == LineKind::Fossil && options.localTerminal) {
    env["CHERRY_LOCAL_TTY"] = local_.slavePath;
  }
  // Applied last, so a test can override every variable set above, the monitor directory included.
  for (const auto& [k, v] : options.env) env[k] = v;
  std::vector<std::string> envStrings;
  for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
  // These arrays point into the strings above, so they are filled only once both vectors have
  // stopped growing. Doing it before the fork leaves the child with nothing to build.
  std::vector<char*> argv, envp;
  for (auto& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  const std::string dir = options.node.dir.string();
  const std::string errPath = errorPath_.string();
  const std::string linePath = caller_.slavePath;
  const std::string sysopPath = local_.slavePath;

  pid_ = fork();
  if (pid_ < 0) Fail("fork");
  if (pid_ == 0) {
    // A blocked signal mask and ignored signals survive execve, so the child clears both;
    // otherwise the door would inherit whatever the test runner had set.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
    // A new session has no controlling terminal, which TIOCSCTTY below requires before it can give
    // the door one.
    setsid();
    if (options.line == LineKind::Uart) {
      // The sysop's console is the door's terminal; the door opens the port itself.
      const int fd = open(sysopPath.c_str(), O_RDWR);
      // The child leaves by _exit so that it never runs the test's exit handlers or flushes its
      // buffers. 125 means the directory, 126 the terminal and 127 the program could not be opened
      // or started.
      if (fd < 0) _exit(126);
      ioctl(fd, TIOCSCTTY, 0);
      dup2(fd, 0);
      dup2(fd, 1);
      dup2(fd, 2);
    } else {
      const int flags = options.lineIsControllingTerminal ? O_RDWR : O_RDWR | O_NOCTTY;
      const int fd = open(linePath.c_str(), flags);
      if (fd < 0) _exit(126);
      if (options.lineIsControllingTerminal) ioctl(fd, TIOCSCTTY, 0);
      const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fd, 0);
      dup2(fd, 1);
      if (err >= 0) dup2(err, 2);
    }
    if (options.fileSizeLimit) {
      // As the BBS left it: the door itself must turn SIGXFSZ into a failed write.
      signal(SIGXFSZ, options.bbsIgnoresFileSizeSignal ? SIG_IGN : SIG_DFL);
      const rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (chdir(dir.c_str()) != 0) _exit(125);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // Becomes readable when the door ends, which wakes poll at once. If the call fails, pidFd_ is
  // negative and Pump falls back to short waits.
  pidFd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  lastOutputMs_ = NowMs();
}

// Detaches first, then kills and waits for a door that is still running, so no test leaves a
// process or a zombie behind.
BbsNode::~BbsNode() {
  ReleaseWrites();
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    int ws = 0;
    waitpid(pid_, &ws, 0);
  }
  for (int fd : {caller_.master, caller_.slave, local_.master, local_.slave, pidFd_}) {
    if (fd >= 0) close(fd);
  }
}

// Answers each cursor position query in the new output with row 1, column 1, as a caller's
// terminal would.
void BbsNode::AnswerProbes(std::string_view bytes) {
  static constexpr std::string_view kProbe = "\x1b[6n";
  std::string seen = probeTail_ + std::string(bytes);
  for (std::size_t at = seen.find(kProbe); at != std::string::npos;
       at = seen.find(kProbe, at + kProbe.size())) {
    ++probesAnswered_;
    WriteAll(caller_, "\x1b[1;1R", [] { return true; });
  }
  // The query is four bytes long, so keeping three finds one split over two reads ("\x1b[6", then
  // "n") and can never count a whole one twice.
  probeTail_ = seen.size() > 3 ? seen.substr(seen.size() - 3) : seen;
}

// Collects the door's status once only; after that the process number may belong to another
// process.
void BbsNode::Reap() {
  if (exited_) return;
  int ws = 0;
  if (waitpid(pid_, &ws, WNOHANG) == pid_) {
    exited_ = true;
    waitStatus_ = ws;
  }
}

// One round of waiting and reading. True means bytes came from either pty; false means none did,
// either because time ran out or because the door ended, which exited_ tells apart.
bool BbsNode::Pump(int timeoutMs) {
  pollfd p[3];
  nfds_t n = 0;
  if (caller_.master >= 0) p[n++] = {caller_.master, POLLIN, 0};
  if (local_.master >= 0) p[n++] = {local_.master, POLLIN, 0};
  // Left out once the door is reaped, since an ended process's descriptor stays readable and poll
  // would never wait again.
  if (pidFd_ >= 0 && !exited_) p[n++] = {pidFd_, POLLIN, 0};
  const int wait = pidFd_ < 0 && !exited_ ? std::min(timeoutMs, 20) : timeoutMs;
  if (n == 0 || poll(p, n, wait) <= 0) {
    Reap();
    return false;
  }
  // Marks where the new bytes start. Only the caller's side counts for lastOutputMs_ and for the
  // probes.
  const std::size_t before = caller_.output.size();
  bool got = false;
  if (Drain(caller_)) got = true;
  if (caller_.output.size() > before) lastOutputMs_ = NowMs();
  if (options_.answerProbe && caller_.output.size() > before) {
    AnswerProbes(std::string_view(caller_.output).substr(before));
  }
  if (Drain(local_)) got = true;
  Reap();
  return got;
}

void BbsNode::Send(std::string_view bytes) {
  // Once the door has gone nobody reads the line: what does not fit is dropped.
  WriteAll(caller_, bytes, [this] {
    pollfd p{caller_.master, POLLOUT, 0};
    poll(&p, 1, 5);
    Pump(0);
    return !exited_;
  });
}

void BbsNode::SendLocal(std::string_view bytes) {
  WriteAll(local_, bytes, [this] {
    Pump(5);
    return !exited_;
  });
}

// Tests done before the clock, so a condition that already holds succeeds even with a timeout of
// 0.
bool BbsNode::WaitFor(const std::function<bool()>& done, int timeoutMs) {
  const std::int64_t end = NowMs() + timeoutMs;
  for (;;) {
    if (done()) return true;
    const std::int64_t left = end - NowMs();
    if (left <= 0) return false;
    if (Pump(static_cast<int>(std::min<std::int64_t>(left, 100)))) continue;
    // The door may have written just before it ended, so what is left is read before done gives
    // the final answer.
    if (exited_) {
      while (Pump(0)) {
      }
      return done();
    }
  }
}

bool BbsNode::WaitForText(const std::string& text, int timeoutMs) {
  return WaitFor([&] { return CallerShows(text); }, timeoutMs);
}

// Quiet is counted from this call, and output on either pty starts it again: with quietMs 500 and
// a byte after 300 ms, it returns after about 800 ms. A door that has ended counts as quiet.
bool BbsNode::WaitForQuiet(int quietMs, int timeoutMs) {
  const std::int64_t end = NowMs() + timeoutMs;
  std::int64_t last = NowMs();
  for (;;) {
    const std::int64_t now = NowMs();
    if (now - last >= quietMs) return true;
    if (now >= end || exited_) return exited_;
    if (Pump(static_cast<int>(std::min(last + quietMs - now, end - now)))) last = NowMs();
  }
}

// Each of the two waits gets the full timeout, so the call can take up to twice timeoutMs.
bool BbsNode::WaitForPrompt(const std::string& text, int timeoutMs) {
  return WaitForText(text, timeoutMs) && WaitForQuiet(kQuietMs, timeoutMs);
}

// Only as fresh as the last Pump: bytes not yet read do not count. Before the first output it
// measures from the start.
std::int64_t BbsNode::QuietForMs() const {
  return NowMs() - lastOutputMs_;
}

bool BbsNode::CallerShows(const std::string& text) const {
  return ScreenHas(caller_.screen, text);
}

bool BbsNode::LocalShows(const std::string& text) const {
  return ScreenHas(local_.screen, text);
}

std::string BbsNode::CallerDump() const {
  return Dump(caller_.screen);
}

std::string BbsNode::LocalDump() const {
  return Dump(local_.screen);
}

bool BbsNode::HoldWrites() {
  Pump(0);
  // Seizing does not stop the door, hence the interrupt below. The option marks syscall stops with
  // bit 0x80, which WriteUntil relies on.
  if (exited_ || ptrace(PTRACE_SEIZE, pid_, nullptr, PTRACE_O_TRACESYSGOOD) != 0) return false;
  traced_ = true;
  int ws = 0;
  // Stopped where it is (its wait for a key, mostly), to be led from syscall to syscall.
  return ptrace(PTRACE_INTERRUPT, pid_, nullptr, nullptr) == 0 &&
         waitpid(pid_, &ws, __WALL) == pid_ && WIFSTOPPED(ws);
}

// Leads the door from write to write and asks done before each one. On true the door stays held
// before that write. With most at 2, done is asked up to three times and two writes go through in
// between.
bool BbsNode::WriteUntil(const std::function<bool()>& done, int most) {
  if (!traced_) return false;
  for (int writes = 0; writes <= most;) {
    int signal = 0;
    for (;;) {
      if (ptrace(PTRACE_SYSCALL, pid_, nullptr, reinterpret_cast<void*>(signal)) != 0) return false;
      int ws = 0;
      if (waitpid(pid_, &ws, __WALL) != pid_) return false;
      // This wait has consumed the exit status, so it is recorded here; Reap could not fetch it
      // again.
      if (WIFEXITED(ws) || WIFSIGNALED(ws)) {
        exited_ = true;
        traced_ = false;
        waitStatus_ = ws;
        return false;
      }
      signal = 0;
      if (WSTOPSIG(ws) != (SIGTRAP | 0x80)) {
        // A signal for the door is passed on; the stops of the tracing itself are not.
        if (ws >> 16 == 0 && WSTOPSIG(ws) != SIGTRAP) signal = WSTOPSIG(ws);
        continue;
      }
      __ptrace_syscall_info info{};
      ptrace(PTRACE_GET_SYSCALL_INFO, pid_, reinterpret_cast<void*>(sizeof info), &info);
      // A syscall stops on entry and on return; only the entry of a write ends the step.
      if (info.op == PTRACE_SYSCALL_INFO_ENTRY && info.entry.nr == SYS_write) break;
    }
    // Held before a write: what the earlier ones wrote reaches this end a moment later.
    while (Pump(kSettleMs)) {
    }
    if (done()) return true;
    ++writes;
  }
  return false;
}

void BbsNode::ReleaseWrites() {
  if (!traced_) return;
  ptrace(PTRACE_DETACH, pid_, nullptr, nullptr);
  traced_ = false;
}

// The master is closed before a held door is released, so its pending write meets the dead line.
void BbsNode::HangUp() {
  if (caller_.master >= 0) close(caller_.master);
  caller_.master = -1;
  ReleaseWrites();  // a door held before a write goes on, into the dead line
}

// Does not wait for the end; WaitExit does that.
void BbsNode::Kill(int sig) {
  if (pid_ > 0 && !exited_) kill(pid_, sig);
}

// Returns the raw wait status, for ExitCode to decode, or nothing if the door still runs at the
// timeout; it is not killed then. The last output is read first, so the dumps show the final
// screen.
std::optional<int> BbsNode::WaitExit(int timeoutMs) {
  const std::int64_t end = NowMs() + timeoutMs;
  for (;;) {
    Reap();
    if (exited_) {
      while (Pump(0)) {
      }
      return waitStatus_;
    }
    const std::int64_t left = end - NowMs();
    if (left <= 0) return std::nullopt;
    Pump(static_cast<int>(std::min<std::int64_t>(left, 50)));
  }
}

termios BbsNode::CallerTermios() const {
  termios t{};
  tcgetattr(caller_.slave, &t);
  return t;
}

termios BbsNode::LocalTermios() const {
  termios t{};
  tcgetattr(local_.slave, &t);
  return t;
}

std::string BbsNode::ErrorOutput() const {
  return ReadBytes(errorPath_);
}

// A door ended by a signal gives -1: status 768 is exit code 3, while status 9 is SIGKILL and
// gives -1.
int ExitCode(int waitStatus) {
  return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
}

}  // namespace ct::test
