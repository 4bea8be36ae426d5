// SPDX-License-Identifier: MIT
// The program under measurement on a pseudo-terminal: started, read with timestamps, typed at.
#include "pty_child.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace ct::bench {

namespace {

// Reads errno at the moment it is called, so it has to follow the failed call directly, before
// another call can overwrite the reason.
[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// A request for the cursor position. The answer is fixed at row 1, column 1, wherever the cursor
// of screen_ stands.
constexpr std::string_view kProbe = "\x1b[6n";
constexpr std::string_view kProbeAnswer = "\x1b[1;1R";

}  // namespace

std::int64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

PtyChild::PtyChild(const std::string& program, const ChildOptions& options) {
  // O_CLOEXEC keeps the master out of the started program. A copy held there would keep the line
  // open after WaitExit closes ours, and no hang-up would come.
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) Fail("posix_openpt");
  // ptsname returns a buffer that its next call may overwrite, so the name is copied at once.
  const std::string slaveName = ptsname(master_);
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  // Set before the fork, so that the program finds 25 rows of 80 columns at its first look.
  ioctl(master_, TIOCSWINSZ, &ws);

  // Everything the child needs is built before fork.
  std::vector<std::string> argStrings{program};
  argStrings.insert(argStrings.end(), options.args.begin(), options.args.end());
  std::vector<std::string> envStrings{"PATH=/usr/local/bin:/usr/bin:/bin", "TERM=xterm", "LC_ALL=C",
                                      "HOME=/tmp"};
  envStrings.insert(envStrings.end(), options.env.begin(), options.env.end());
  // These point into argStrings and envStrings, which must not change from here on. execve finds
  // the end of each list by its null pointer.
  std::vector<char*> argv, envp;
  for (auto& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  const std::string dir = options.workDir;
  const bool callerLine = options.callerLine;

  // Taken before fork, so that times measured from startNs() include the fork and the loading of
  // the program.
  startNs_ = NowNs();
  pid_ = fork();
  if (pid_ < 0) Fail("fork");
  if (pid_ == 0) {
    // The signal mask survives both fork and execve; emptying it starts the program with no signal
    // blocked by the bench's own mask.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // A new session has no controlling terminal. That is what callerLine needs, and TIOCSCTTY
    // below works only for a session leader without one.
    setsid();
    const int fd = open(slaveName.c_str(), callerLine ? (O_RDWR | O_NOCTTY) : O_RDWR);
    // The exit code tells which step failed: 126 the pty, 125 the working directory, 127 execve.
    // _exit leaves the parent's copied stdio buffers unflushed.
    if (fd < 0) _exit(126);
    if (!callerLine) ioctl(fd, TIOCSCTTY, 0);
    dup2(fd, 0);
    dup2(fd, 1);
    if (callerLine) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 2);
    } else {
      dup2(fd, 2);
    }
    if (chdir(dir.c_str()) != 0) _exit(125);
    // Runs after chdir and searches no PATH, so a relative program path is taken from workDir.
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
}

PtyChild::~PtyChild() {
  // exited_ is set once WaitExit has collected the child. From then on its pid may belong to
  // another process and must not be killed.
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    int ws = 0;
    waitpid(pid_, &ws, 0);
  }
  if (master_ >= 0) close(master_);
}

WatchPty::WatchPty() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) Fail("posix_openpt");
  slaveName_ = ptsname(master_);
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  ioctl(master_, TIOCSWINSZ, &ws);
  slave_ = open(slaveName_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) Fail("open the watching pty");
  termios t{};
  if (tcgetattr(slave_, &t) == 0) {
    // Raw mode stops the terminal from echoing or changing line ends, so bytesRead counts the
    // bytes as the mirror wrote them.
    cfmakeraw(&t);
    tcsetattr(slave_, TCSANOW, &t);
  }
}

WatchPty::~WatchPty() {
  if (slave_ >= 0) close(slave_);
  if (master_ >= 0) close(master_);
}

bool PtyChild::DrainWatch() {
  if (watch_ == nullptr) return false;
  char buf[65536];
  pollfd p{watch_->master(), POLLIN, 0};
  // A zero timeout makes this a look without waiting; callers repeat it until it returns false.
  if (poll(&p, 1, 0) <= 0 || (p.revents & POLLIN) == 0) return false;
  const ssize_t r = read(watch_->master(), buf, sizeof buf);
  if (r <= 0) return false;
  watch_->bytesRead += static_cast<std::size_t>(r);
  return true;
}

bool PtyChild::Pump(int timeoutMs) {
  if (master_ < 0) return false;
  // poll skips an entry with a negative descriptor, so without a watching pty the second one stays
  // silent.
  pollfd p[2] = {{master_, POLLIN, 0}, {watch_ != nullptr ? watch_->master() : -1, POLLIN, 0}};
  if (poll(p, 2, timeoutMs) <= 0) return false;
  if ((p[1].revents & POLLIN) != 0) {
    while (DrainWatch()) {
    }
  }
  // Input on the watching pty alone also counts as something having come, which keeps WaitForQuiet
  // waiting.
  if ((p[0].revents & POLLIN) == 0) return (p[1].revents & POLLIN) != 0;
  char buf[8192];
  const ssize_t r = read(master_, buf, sizeof buf);
  if (r <= 0) return false;
  // Stored before the append, so the offset is the index of this read's first byte.
  chunks_.push_back({NowNs(), output_.size()});
  // A probe is looked for in the new bytes (and the few before, for one split between reads):
  // a long output is not searched again from the last probe at every read.
  probesAnswered_ =
      std::max(probesAnswered_, output_.size() - std::min(output_.size(), kProbe.size() - 1));
  // With 100 bytes held and a probe of 4, the search starts at 97, so a probe whose first 3 bytes
  // came earlier is completed here.
  output_.append(buf, static_cast<std::size_t>(r));
  screen_.Feed(std::string_view(buf, static_cast<std::size_t>(r)));
  // The caller's terminal answers every cursor-position probe, as an ANSI terminal does.
  for (std::size_t at = output_.find(kProbe, probesAnswered_); at != std::string::npos;
       at = output_.find(kProbe, probesAnswered_)) {
    // Moved past the probe before the next search, so two probes in one read get two answers.
    probesAnswered_ = at + kProbe.size();
    Write(kProbeAnswer);
  }
  return true;
}

bool PtyChild::WaitFor(const std::function<bool()>& done, int timeoutMs) {
  const std::int64_t end = NowNs() + std::int64_t{timeoutMs} * 1000000;
  // Asked before reading, so a condition that already holds succeeds even with a timeout of 0.
  while (!done()) {
    const std::int64_t left = (end - NowNs()) / 1000000;
    if (left <= 0) return false;
    // Waits at most 100 ms at a time, so that the end of a silent program is noticed long before
    // the timeout.
    if (Pump(static_cast<int>(std::min<std::int64_t>(left, 100)))) continue;
    if (Ended()) {
      // Nothing more will come: what is in the pty is all there is.
      while (Pump(0)) {
      }
      return done();
    }
  }
  return true;
}

bool PtyChild::Ended() const {
  siginfo_t info{};
  // WNOWAIT leaves the ended child for WaitExit, which still needs its status and usage. With
  // WNOHANG, si_pid stays 0 while the child runs.
  return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid_;
}

bool PtyChild::ScreenHas(const std::string& text) const {
  // Rows count from 1. Each is searched by itself, so text that runs over two rows is not found.
  for (int row = 1; row <= ScreenModel::kRows; ++row) {
    if (screen_.RowText(row).find(text) != std::string::npos) return true;
  }
  return false;
}

bool PtyChild::WaitForText(const std::string& text, int timeoutMs) {
  return WaitFor([&] { return ScreenHas(text); }, timeoutMs);
}

bool PtyChild::WaitForQuiet(int quietMs, int timeoutMs) {
  const std::int64_t end = NowNs() + std::int64_t{timeoutMs} * 1000000;
  for (;;) {
    if (!Pump(quietMs)) return true;
    // Checked only after something came, so the whole wait can pass timeoutMs by up to quietMs.
    if (NowNs() > end) return false;
  }
}

void PtyChild::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    // A write may take only part of the bytes; the loop sends the rest.
    const ssize_t w = write(master_, bytes.data(), bytes.size());
    if (w < 0) {
      if (errno == EINTR) continue;
      Fail("write to pty");
    }
    bytes.remove_prefix(static_cast<std::size_t>(w));
  }
}

bool PtyChild::Burst(std::string_view bytes, const std::function<bool()>& done, int timeoutMs) {
  const std::int64_t end = NowNs() + std::int64_t{timeoutMs} * 1000000;
  const int flags = fcntl(master_, F_GETFL);
  // A blocking write could sleep on a full pty while the program sleeps on its own unread output.
  fcntl(master_, F_SETFL, flags | O_NONBLOCK);
  while (!bytes.empty() || !done()) {
    if (NowNs() > end) break;
    // POLLOUT is asked for only while bytes remain; otherwise a writable pty would end every poll
    // at once and the loop would spin.
    pollfd p[2] = {{master_, static_cast<short>(POLLIN | (bytes.empty() ? 0 : POLLOUT)), 0},
                   {watch_ != nullptr ? watch_->master() : -1, POLLIN, 0}};
    if (poll(p, 2, 100) <= 0) continue;
    if ((p[0].revents & POLLOUT) != 0 && !bytes.empty()) {
      // At most 4096 bytes go out before output is read again. A write that takes nothing leaves
      // bytes as it was for the next turn.
      const ssize_t w = write(master_, bytes.data(), std::min<std::size_t>(bytes.size(), 4096));
      if (w > 0) bytes.remove_prefix(static_cast<std::size_t>(w));
    }
    if ((p[0].revents & POLLIN) != 0 || (p[1].revents & POLLIN) != 0) Pump(0);
  }
  fcntl(master_, F_SETFL, flags);
  return bytes.empty() && done();
}

long long PtyChild::ContextSwitches() const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
  long long total = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
        line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
      total += std::stoll(line.substr(line.find(':') + 1));
    }
  }
  return total;
}

double PtyChild::CpuSeconds() const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The fields after the command name, which is in parentheses and may hold blanks.
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  // Skips the parenthesis and the blank after it, so the first field read is number 3. Fields 14
  // and 15 are clock ticks: 150 and 50 at 100 a second give 2 s.
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  long long utime = 0, stime = 0;
  for (int i = 3; fields >> field; ++i) {
    if (i == 14) utime = std::stoll(field);
    if (i == 15) {
      stime = std::stoll(field);
      break;
    }
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::optional<ChildEnd> PtyChild::WaitExit(int timeoutMs, bool hangUp) {
  if (hangUp && master_ >= 0) {
    close(master_);
    master_ = -1;
  }
  const std::int64_t end = NowNs() + std::int64_t{timeoutMs} * 1000000;
  ChildEnd result;
  for (;;) {
    // wait4 collects the child and hands over its resource use in the same call.
    const pid_t r = wait4(pid_, &result.waitStatus, WNOHANG, &result.usage);
    if (r == pid_) {
      exited_ = true;
      return result;
    }
    // The child is left running here; a later WaitExit or the destructor still collects it.
    if (NowNs() > end) return std::nullopt;
    // Reading on keeps a program that is still writing from blocking on a full pty. After a
    // hang-up Pump returns at once, and the sleep paces the loop.
    if (!Pump(10)) usleep(1000);
  }
}

}  // namespace ct::bench
