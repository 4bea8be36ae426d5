// SPDX-License-Identifier: MIT
// The program under test on a pseudo-terminal: started, read, typed at, hung up, waited for.
#include "support/pty_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace ct::test {

namespace {

// Runs a program on a pseudo-terminal and lets a test act as the person at the other end. The
// constructor forks and wires up the child; after that Pump moves output from the master side into
// the raw log and the screen model, and stderr from its pipe into a log of its own. The waiting
// methods call Pump until a condition, a deadline or the program's end, so output is collected
// just while a test waits. Whichever method reaps the child records its status in exited_ and
// waitStatus_, which keeps the pid from being waited for or signalled again.
std::int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Reads errno, so it must be called straight after the failing call.
[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Without a pidfd the end of the program is looked for at this interval.
constexpr int kExitCheckMs = 50;

}  // namespace

PtyProcess::PtyProcess(const std::string& program, const PtyOptions& options) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) Fail("posix_openpt");
  const std::string slaveName = ptsname(master_);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(options.rows);
  ws.ws_col = static_cast<unsigned short>(options.cols);
  ioctl(master_, TIOCSWINSZ, &ws);
  // Held open by the test so that the terminal's settings can be read after the program ends.
  slave_ = open(slaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) Fail("open pty slave");
  if (options.startTermios) tcsetattr(slave_, TCSANOW, &*options.startTermios);
  tcgetattr(slave_, &start_);

  // Both ends close on exec, but the copy that dup2 puts on descriptor 2 does not. The program
  // then holds the write end as its stderr alone.
  int errPipe[2] = {-1, -1};
  if (options.callerLine && pipe2(errPipe, O_CLOEXEC) != 0) Fail("pipe2");

  // Everything the child needs is built before fork.
  std::vector<std::string> argStrings{program};
  argStrings.insert(argStrings.end(), options.args.begin(), options.args.end());
  std::map<std::string, std::string> env{{"PATH", "/usr/local/bin:/usr/bin:/bin"},
                                         {"TERM", "xterm"},
                                         {"LC_ALL", "C"},
                                         {"SHELL", "/bin/sh"},
                                         {"HOME", std::filesystem::temp_directory_path()}};
  // The test's own entries go in last and so replace the fixed ones of the same name.
  for (const auto& [k, v] : options.env) env[k] = v;
  // A test's nodes offer their screens in a directory of the test's own, never on the
  // list a real sysop's --monitor shows.
  if (env.count("CHERRY_MONITOR_DIR") == 0 && env.count("XDG_RUNTIME_DIR") == 0) {
    env["CHERRY_MONITOR_DIR"] = (std::filesystem::temp_directory_path() /
                                 ("cherry-test-monitor-" + std::to_string(getpid())))
                                    .string();
  }
  std::vector<std::string> envStrings;
  for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
  // These arrays point into argStrings and envStrings, which must not change from here until
  // execve.
  std::vector<char*> argv, envp;
  for (auto& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  const std::string dir = options.workDir.string();

  pid_ = fork();
  if (pid_ < 0) Fail("fork");
  if (pid_ == 0) {
    // A blocked signal mask and ignored signals pass through fork and exec. Without this reset the
    // program could miss a hangup or an interrupt because of the test runner's settings.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
    // A new session has no controlling terminal, which is what lets TIOCSCTTY below give it the
    // pty.
    setsid();
    if (!options.callerLine) {
      // A session leader's first terminal becomes its controlling terminal.
      const int fd = open(slaveName.c_str(), O_RDWR);
      if (fd < 0) _exit(126);
      ioctl(fd, TIOCSCTTY, 0);
      dup2(fd, 0);
      dup2(fd, 1);
      dup2(fd, 2);
    } else {
      // O_NOCTTY keeps the line from becoming the controlling terminal, so opening /dev/tty fails
      // in the program as it would with no local terminal.
      const int fd = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
      if (fd < 0) _exit(126);
      dup2(fd, 0);
      dup2(fd, 1);
      dup2(errPipe[1], 2);
    }
    // Setup failures show up as exit codes: 126 for the terminal, 125 for the directory, 127 for
    // the exec. _exit skips the exit handlers and stdio buffers copied from the test.
    if (chdir(dir.c_str()) != 0) _exit(125);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (options.callerLine) {
    // While the test held its own copy of the write end, errRead_ would never report end of file.
    close(errPipe[1]);
    errRead_ = errPipe[0];
    // Non-blocking, so that ErrorOutput can empty the pipe and return while the program still
    // runs.
    fcntl(errRead_, F_SETFL, fcntl(errRead_, F_GETFL) | O_NONBLOCK);
  }
  // A pidfd turns readable when the process ends, which wakes poll at once. Where the call fails
  // this is -1 and Pump polls in short slices instead.
  pidFd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
}

PtyProcess::~PtyProcess() {
  // Once the child has been reaped its pid may belong to another process, hence the test of
  // exited_. The waitpid after the kill leaves no zombie.
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    int ws = 0;
    waitpid(pid_, &ws, 0);
  }
  for (int fd : {master_, slave_, errRead_, pidFd_}) {
    if (fd >= 0) close(fd);
  }
}

// Does one poll and at most one read from each source. False can mean a timeout, an end of stderr
// or a wakeup by the pidfd, so callers follow it with waitpid to tell whether the program has
// ended.
bool PtyProcess::Pump(int timeoutMs) {
  pollfd p[3];
  nfds_t n = 0;
  if (master_ >= 0) p[n++] = {master_, POLLIN, 0};
  const nfds_t errIndex = n;
  if (errRead_ >= 0) p[n++] = {errRead_, POLLIN, 0};
  const nfds_t pidIndex = n;
  if (pidFd_ >= 0 && !exited_) p[n++] = {pidFd_, POLLIN, 0};
  int wait = timeoutMs;
  if (pidFd_ < 0 && !exited_) wait = std::min(wait, kExitCheckMs);
  if (poll(p, n, wait) <= 0) return false;
  bool got = false;
  char buf[4096];
  if (master_ >= 0 && (p[0].revents & POLLIN) != 0) {
    const ssize_t r = read(master_, buf, sizeof buf);
    if (r > 0) {
      output_.append(buf, static_cast<std::size_t>(r));
      screen_.Feed(std::string_view(buf, static_cast<std::size_t>(r)));
      got = true;
    }
  }
  if (errRead_ >= 0 && (p[errIndex].revents & (POLLIN | POLLHUP)) != 0) {
    const ssize_t r = read(errRead_, buf, sizeof buf);
    if (r > 0) {
      errors_.append(buf, static_cast<std::size_t>(r));
      got = true;
    } else if (r == 0) {
      // A pipe at end of file stays ready, and would make every later poll return at once.
      close(errRead_);
      errRead_ = -1;
    }
  }
  (void)pidIndex;
  return got;
}

bool PtyProcess::WaitFor(const std::function<bool(const ScreenModel&)>& done, int timeoutMs) {
  const std::int64_t end = NowMs() + timeoutMs;
  for (;;) {
    if (done(screen_)) return true;
    const std::int64_t left = end - NowMs();
    if (left <= 0) return false;
    if (Pump(static_cast<int>(left))) continue;
    // Reached when Pump brought no bytes, so output that is already there is taken in before the
    // program's end is looked for.
    if (!exited_) {
      int ws = 0;
      if (waitpid(pid_, &ws, WNOHANG) == pid_) {
        exited_ = true;
        waitStatus_ = ws;
      }
    }
    if (exited_) {
      // Nothing more will come: what is in the pty is all there is.
      while (Pump(0)) {
      }
      return done(screen_);
    }
  }
}

bool PtyProcess::ScreenHas(const std::string& text) const {
  for (int row = 1; row <= ScreenModel::kRows; ++row) {
    // Rows are searched one by one, so text that wraps onto the next row is not found.
    if (screen_.RowText(row).find(text) != std::string::npos) return true;
  }
  return false;
}

bool PtyProcess::WaitForText(const std::string& text, int timeoutMs) {
  return WaitFor([&](const ScreenModel&) { return ScreenHas(text); }, timeoutMs);
}

bool PtyProcess::WaitForQuiet(int quietMs, int timeoutMs) {
  const std::int64_t end = NowMs() + timeoutMs;
  std::int64_t lastByte = NowMs();
  for (;;) {
    const std::int64_t now = NowMs();
    // With quietMs 300, a last byte at 1000 and now at 1200, 100 ms are left. New bytes, on stderr
    // too, start the count again.
    const std::int64_t quietLeft = lastByte + quietMs - now;
    if (quietLeft <= 0) return true;
    if (now >= end) return false;
    if (Pump(static_cast<int>(std::min(quietLeft, end - now)))) {
      lastByte = NowMs();
    } else if (!exited_ && waitpid(pid_, &waitStatus_, WNOHANG) == pid_) {
      exited_ = true;
      return true;  // nothing more will come
    }
  }
}

bool PtyProcess::WaitForPrompt(const std::string& text, int timeoutMs) {
  // Each half gets the full timeoutMs, so the whole call can take up to twice as long.
  return WaitForText(text, timeoutMs) && WaitForQuiet(300, timeoutMs);
}

std::string PtyProcess::ScreenDump() const {
  std::string dump;
  for (int row = 1; row <= ScreenModel::kRows; ++row) {
    std::string line = screen_.RowText(row);
    for (char& c : line) {
      const auto u = static_cast<unsigned char>(c);
      if (u < 32 || u > 126) c = '.';
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    dump += line + "\n";
  }
  return dump;
}

// Blocks while the pty's input buffer is full; WriteWithin is the variant with a deadline.
void PtyProcess::Write(std::string_view bytes) {
  while (!bytes.empty() && master_ >= 0) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

bool PtyProcess::WriteWithin(std::string_view bytes, int timeoutMs) {
  if (master_ < 0) return bytes.empty();
  const int flags = fcntl(master_, F_GETFL);
  // The flag is set for this call alone and the old flags go back at the end, as Write relies on a
  // blocking master.
  fcntl(master_, F_SETFL, flags | O_NONBLOCK);
  const std::int64_t end = NowMs() + timeoutMs;
  while (!bytes.empty()) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) break;
    const std::int64_t left = end - NowMs();
    if (left <= 0) break;
    pollfd p{master_, POLLOUT, 0};
    poll(&p, 1, static_cast<int>(std::min<std::int64_t>(left, 50)));
  }
  fcntl(master_, F_SETFL, flags);
  return bytes.empty();
}

void PtyProcess::HangUp() {
  if (master_ >= 0) close(master_);
  // The value -1 makes Pump and Write skip the master, and keeps the destructor from closing the
  // number again.
  master_ = -1;
}

void PtyProcess::Signal(int sig) {
  if (pid_ > 0 && !exited_) kill(pid_, sig);
}

// The result is the undecoded waitpid value: exit code 3 comes back as 768, so use WEXITSTATUS or
// WTERMSIG on it. Nullopt means the program still runs, and a later call may wait again.
std::optional<int> PtyProcess::WaitExit(int timeoutMs) {
  const std::int64_t end = NowMs() + timeoutMs;
  for (;;) {
    if (!exited_) {
      int ws = 0;
      if (waitpid(pid_, &ws, WNOHANG) == pid_) {
        exited_ = true;
        waitStatus_ = ws;
      }
    }
    if (exited_) {
      // Output written just before the end may still sit in the pty, so it is drained before the
      // status is returned.
      while (Pump(0)) {
      }
      return waitStatus_;
    }
    const std::int64_t left = end - NowMs();
    if (left <= 0) return std::nullopt;
    Pump(static_cast<int>(left));
  }
}

termios PtyProcess::Termios() const {
  termios t{};
  tcgetattr(slave_, &t);
  return t;
}

std::string PtyProcess::ErrorOutput() {
  while (errRead_ >= 0) {
    char buf[4096];
    const ssize_t r = read(errRead_, buf, sizeof buf);
    if (r <= 0) break;
    errors_.append(buf, static_cast<std::size_t>(r));
  }
  return errors_;
}

bool SameTermios(const termios& a, const termios& b) {
  // Compared field by field, since a memcmp of the whole struct would also look at padding.
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

std::string DescribeTermios(const termios& t) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "iflag=%#o oflag=%#o cflag=%#o lflag=%#o vmin=%d vtime=%d",
                t.c_iflag, t.c_oflag, t.c_cflag, t.c_lflag, t.c_cc[VMIN], t.c_cc[VTIME]);
  return buf;
}

}  // namespace ct::test
