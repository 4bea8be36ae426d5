// SPDX-License-Identifier: MIT
// The caller's line: raw mode in and out, carrier from the modem lines or the stream's end.
#include "platform/posix_serial_line.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/emergency_restore.h"
#include "platform/socket_connect.h"
#include "platform/steady_clock.h"

namespace ct {

namespace {

constexpr std::int16_t kFossilAnswer = 6484;
// A byte that cannot go out for this long means nobody is listening any more, unless the
// door says it will wait for a line that flow control holds back.
constexpr std::int64_t kSendStallMs = 3000;
constexpr std::size_t kChunk = 4096;
// Purging reads at most this much, so that a flood cannot keep the door in the purge.
constexpr int kPurgeChunks = 64;
// The last close waits this long at most for what was sent to leave the line.
constexpr std::int64_t kDrainMs = 3000;
constexpr int kDrainSliceMs = 20;
// A pty tells nothing of what its master has still to read: the board relaying it gets this
// long after the queue looks empty before the door goes (some stop relaying at its exit).
constexpr int kPtyRelayMs = 300;
// The major device numbers of Unix 98 pty slaves.
constexpr unsigned kPtySlaveMajorFirst = 136;
constexpr unsigned kPtySlaveMajorLast = 143;

void IgnoreBrokenPipes() {
  struct sigaction current {};
  if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
    signal(SIGPIPE, SIG_IGN);
  }
}

// The stream the BBS handed over, 8 bits clean: no echo, no line editing, no signals,
// no CR/LF translation, no stripping of bit 7, no flow-control bytes of our own.
termios FossilRaw(const termios& found) {
  termios t = found;
  cfmakeraw(&t);
  t.c_iflag &= ~static_cast<tcflag_t>(IXOFF | IXANY | IMAXBEL);
  // With O_NONBLOCK this makes an empty read EAGAIN, so that 0 can only mean the end.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

// A directly driven port: raw, but the speed, character size, parity and stop bits stay
// as the BBS left them; hardware and XON/XOFF flow control; closing never drops DTR.
termios UartRaw(const termios& found) {
  termios t = found;
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                      IXANY | IMAXBEL);
  t.c_iflag |= IXON | IXOFF;
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag |= CREAD | CRTSCTS;
  t.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
  t.c_cc[VSTART] = 0x11;
  t.c_cc[VSTOP] = 0x13;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

bool SameTty(int a, int b) {
  struct stat sa {
  }, sb{};
  if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
  return S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode) && sa.st_rdev == sb.st_rdev;
}

// Bytes sent on fd that have not left it: a socket's unsent or unacknowledged bytes (for a
// Unix socket, those its peer has not read), what a pipe holds, a terminal's output queue;
// -1 when fd says nothing.
int Unsent(int fd, const struct stat& st) {
  int n = 0;
  const unsigned long request = S_ISSOCK(st.st_mode)   ? SIOCOUTQ
                                : S_ISFIFO(st.st_mode) ? FIONREAD
                                                       : TIOCOUTQ;
  if (ioctl(fd, request, &n) != 0) return -1;
  return n;
}

bool IsPtySlave(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  const unsigned major = ::major(st.st_rdev);
  return major >= kPtySlaveMajorFirst && major <= kPtySlaveMajorLast;
}

bool Readable(int flags) {
  return (flags & O_ACCMODE) != O_WRONLY;
}
bool Writable(int flags) {
  return (flags & O_ACCMODE) != O_RDONLY;
}

}  // namespace

PosixSerialLine::PosixSerialLine(int fossilIn, int fossilOut, Clock* clock)
    : streamsIn_(fossilIn),
      fossilIn_(fossilIn),
      fossilOut_(fossilOut),
      clock_(clock != nullptr ? *clock : SteadyClock()) {}

PosixSerialLine::~PosixSerialLine() {
  Close();
  if (ownedSocket_ >= 0) close(ownedSocket_);
}

bool PosixSerialLine::ConnectSocket(const std::string& target, std::string& problem) {
  const int fd = ConnectToTarget(target, kConnectTimeoutMs, problem);
  if (fd < 0) return false;
  if (!UseSocket(fd)) {
    close(fd);
    problem = "the connection is no stream socket";
    return false;
  }
  if (ownedSocket_ >= 0) close(ownedSocket_);
  ownedSocket_ = fd;
  return true;
}

bool PosixSerialLine::UseSocket(int fd) {
  int type = 0;
  socklen_t length = sizeof type;
  if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM) {
    return false;
  }
  // The sysop's shell must not keep the caller's connection open after the door has gone.
  const int fdFlags = fcntl(fd, F_GETFD);
  if (fdFlags != -1) fcntl(fd, F_SETFD, fdFlags | FD_CLOEXEC);
  fossilIn_ = fd;
  fossilOut_ = fd;
  return true;
}

bool PosixSerialLine::FossilIsSocket() const {
  struct stat st {};
  return fstat(fossilIn_, &st) == 0 && S_ISSOCK(st.st_mode);
}

bool PosixSerialLine::StreamsMissing() const {
  struct stat in {
  }, null{};
  if (fstat(streamsIn_, &in) != 0) return true;
  return S_ISCHR(in.st_mode) && stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) &&
         in.st_rdev == null.st_rdev;
}

std::string PosixSerialLine::DevicePath(int port) {
  const std::string name = "CHERRY_COM" + std::to_string(port);
  const char* named = std::getenv(name.c_str());
  if (named != nullptr && *named != '\0') return named;
  return "/dev/ttyS" + std::to_string(port - 1);
}

bool PosixSerialLine::Open(int port, LineMode mode, int irq, std::int16_t& status) {
  (void)irq;  // interrupt lines are the kernel driver's business
  openProblem_.clear();
  // A reopen after CloseForReopen in the same mode on the same streams goes on from the
  // settings the BBS left; anything else first gives those back.
  const bool again = reopening_ && mode == mode_ &&
                     (mode == LineMode::Uart || (in_.fd == fossilIn_ && out_.fd == fossilOut_));
  if (open_ || (reopening_ && !again)) Close();
  lost_ = false;
  if (!again) {
    buffer_.clear();
    readPos_ = 0;
  }
  if (mode == LineMode::Fossil) status = 0;
  if (port == 0) {
    if (again) Close();
    return false;
  }
  IgnoreBrokenPipes();
  mode_ = mode;
  bool ok = false;
  if (again && mode == LineMode::Fossil) {
    ok = ReapplyFossil();
  } else {
    ok = mode == LineMode::Fossil ? OpenFossil() : OpenUart(port);
  }
  reopening_ = false;
  keptUart_ = false;
  if (!ok) return false;
  if (mode == LineMode::Fossil) status = kFossilAnswer;
  open_ = true;
  return true;
}

bool PosixSerialLine::OpenFossil() {
  const int inFlags = fcntl(fossilIn_, F_GETFL);
  const int outFlags = fcntl(fossilOut_, F_GETFL);
  if (inFlags == -1 || outFlags == -1 || !Readable(inFlags) || !Writable(outFlags)) {
    openProblem_ = "the caller's streams are not open for reading and writing";
    return false;
  }
  inFd_ = fossilIn_;
  outFd_ = fossilOut_;
  // Both flag words are read before either is changed: the two descriptors often share
  // one open file, and each must be put back to what the BBS gave.
  in_ = SavedFd{};
  out_ = SavedFd{};
  in_.fd = inFd_;
  in_.flags = inFlags;
  out_.fd = outFd_;
  out_.flags = outFlags;
  in_.isTty = isatty(inFd_) && tcgetattr(inFd_, &in_.saved) == 0;
  out_.isTty = !(in_.isTty && SameTty(inFd_, outFd_)) && isatty(outFd_) &&
               tcgetattr(outFd_, &out_.saved) == 0;
  for (SavedFd* s : {&in_, &out_}) {
    s->emergencySlot =
        RegisterEmergencyRestore(s->fd, s->isTty ? &s->saved : nullptr, s->flags, nullptr);
    fcntl(s->fd, F_SETFL, s->flags | O_NONBLOCK);
    if (s->isTty) {
      const termios raw = FossilRaw(s->saved);
      tcsetattr(s->fd, TCSANOW, &raw);
    }
  }
  return true;
}

bool PosixSerialLine::ReapplyFossil() {
  inFd_ = in_.fd;
  outFd_ = out_.fd;
  for (SavedFd* s : {&in_, &out_}) {
    fcntl(s->fd, F_SETFL, s->flags | O_NONBLOCK);
    if (s->isTty) {
      const termios raw = FossilRaw(s->saved);
      tcsetattr(s->fd, TCSANOW, &raw);
    }
  }
  return true;
}

bool PosixSerialLine::OpenUart(int port) {
  if (port < 0) {
    openProblem_ = "port " + std::to_string(port) + " names no device";
    return false;
  }
  const std::string path = DevicePath(port);
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    openProblem_ = path + ": " + std::strerror(errno);
    return false;
  }
  termios found{};
  if (!isatty(fd) || tcgetattr(fd, &found) != 0) {
    openProblem_ = path + ": not a terminal device";
    close(fd);
    return false;
  }
  // Reopened after the idle refresh: the device was left in the door's settings, and what
  // the BBS gave is the earlier one.
  if (keptUart_) found = uartFound_;
  deviceFd_ = inFd_ = outFd_ = fd;
  in_ = SavedFd{};
  out_ = SavedFd{};
  in_.fd = fd;
  in_.isTty = true;
  in_.saved = found;
  // Put back as found, except that the last close must not hang up the caller: the time
  // guard closes and reopens the port while the caller stays on the line.
  in_.saved.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
  in_.emergencySlot = RegisterEmergencyRestore(fd, &in_.saved, -1, nullptr);
  const termios raw = UartRaw(found);
  tcsetattr(fd, TCSANOW, &raw);
  int lines = TIOCM_DTR | TIOCM_RTS;
  ioctl(fd, TIOCMBIS, &lines);  // a pty has no modem lines; that is fine
  return true;
}

void PosixSerialLine::PutBack(SavedFd& s) {
  if (s.fd < 0) return;
  if (s.isTty) tcsetattr(s.fd, TCSANOW, &s.saved);
  if (s.flags != -1) fcntl(s.fd, F_SETFL, s.flags);
  ReleaseEmergencyRestore(s.emergencySlot);
  s = SavedFd{};
}

void PosixSerialLine::CloseForReopen() {
  if (!open_) return;
  open_ = false;
  reopening_ = true;
  if (mode_ == LineMode::Fossil) return;  // the streams stay as they are, raw
  // The device is closed (that is what lets a port in a bad state recover) but not put back:
  // its settings stay the door's until the final close.
  uartFound_ = in_.saved;
  keptUart_ = true;
  ReleaseEmergencyRestore(in_.emergencySlot);
  in_ = SavedFd{};
  out_ = SavedFd{};
  if (deviceFd_ >= 0) close(deviceFd_);
  deviceFd_ = inFd_ = outFd_ = -1;
}

void PosixSerialLine::Drain() {
  struct stat st {};
  if (outFd_ < 0 || fstat(outFd_, &st) != 0) return;
  const bool isSocket = S_ISSOCK(st.st_mode);
  if (!isSocket && !S_ISFIFO(st.st_mode) && !isatty(outFd_)) return;  // a file: nobody waits
  // Real time: what the drain waits for is bytes leaving the machine.
  const std::int64_t deadline = SteadyMs() + kDrainMs;
  for (;;) {
    if (Hungup()) return;
    const int left = Unsent(outFd_, st);
    if (left <= 0) break;
    const std::int64_t wait = deadline - SteadyMs();
    if (wait <= 0) return;
    poll(nullptr, 0, static_cast<int>(std::min<std::int64_t>(wait, kDrainSliceMs)));
  }
  if (!isSocket && IsPtySlave(outFd_)) {
    poll(nullptr, 0,
         static_cast<int>(std::min<std::int64_t>(std::max<std::int64_t>(deadline - SteadyMs(), 0),
                                                 kPtyRelayMs)));
  }
}

void PosixSerialLine::Close() {
  if (!open_ && !reopening_) return;
  // What the caller was last sent (the goodbye) leaves before the BBS gets its line back.
  if (open_ && !lost_) Drain();
  open_ = false;
  reopening_ = false;
  keptUart_ = false;
  PutBack(out_);
  PutBack(in_);
  // FOSSIL mode: the streams are the BBS's and stay open for a reopen.
  if (deviceFd_ >= 0) close(deviceFd_);
  deviceFd_ = inFd_ = outFd_ = -1;
  buffer_.clear();
  readPos_ = 0;
  quietUntilMs_ = 0;
}

void PosixSerialLine::NoteError(int err) {
  if (err == EINTR || err == EAGAIN) return;
  // EIO (pty or tty hung up), EPIPE, ECONNRESET, ENOTCONN and the rest: nobody is there.
  lost_ = true;
}

void PosixSerialLine::NoteQuiet(bool quiet) {
  quietUntilMs_ = quiet && open_ ? SteadyMs() + 1 : 0;
}

bool PosixSerialLine::Quiet() const {
  return quietUntilMs_ != 0 && SteadyMs() <= quietUntilMs_;
}

void PosixSerialLine::Fill() {
  if (Quiet()) return;
  if (readPos_ >= buffer_.size()) {
    buffer_.clear();
    readPos_ = 0;
  }
  char chunk[kChunk];
  for (;;) {
    const ssize_t n = read(inFd_, chunk, sizeof chunk);
    if (n > 0) {
      buffer_.append(chunk, static_cast<std::size_t>(n));
      return;
    }
    if (n == 0) {
      lost_ = true;  // end of file: the other side closed its end
      return;
    }
    if (errno == EINTR) continue;
    NoteError(errno);
    return;
  }
}

int PosixSerialLine::ReadByte() {
  if (!open_) return -1;
  if (!Buffered()) Fill();
  if (!Buffered()) return -1;
  return static_cast<unsigned char>(buffer_[readPos_++]);
}

bool PosixSerialLine::InputWaiting() {
  if (!open_) return false;
  if (!Buffered()) Fill();
  return Buffered();
}

void PosixSerialLine::PurgeInput() {
  buffer_.clear();
  readPos_ = 0;
  if (!open_) return;
  if (in_.isTty) tcflush(inFd_, TCIFLUSH);
  char chunk[kChunk];
  for (int i = 0; i < kPurgeChunks; ++i) {
    const ssize_t n = read(inFd_, chunk, sizeof chunk);
    if (n > 0) continue;
    if (n == 0) lost_ = true;
    if (n < 0) NoteError(errno);
    return;
  }
}

bool PosixSerialLine::Hungup() {
  if (Quiet()) return false;
  pollfd p[2] = {{inFd_, POLLIN | POLLRDHUP, 0}, {outFd_, 0, 0}};
  const nfds_t count = outFd_ != inFd_ ? 2 : 1;
  if (poll(p, count, 0) <= 0) return false;
  const short in = p[0].revents;
  if ((in & (POLLERR | POLLNVAL)) != 0) return true;
  if ((in & (POLLHUP | POLLRDHUP)) != 0) {
    // What the caller sent before hanging up can still be read; the end comes after it.
    if ((in & POLLIN) == 0) return true;
    Fill();
    if (lost_) return true;
  }
  return count == 2 && (p[1].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
}

bool PosixSerialLine::CarrierLost() {
  if (!open_) return false;
  if (lost_) return true;
  if (Hungup()) {
    lost_ = true;
    return true;
  }
  if (mode_ == LineMode::Uart) {
    int lines = 0;
    // Devices without modem lines (a pty) answer with an error: then only the end counts.
    if (ioctl(deviceFd_, TIOCMGET, &lines) == 0 && (lines & TIOCM_CD) == 0) return true;
  }
  return false;
}

bool PosixSerialLine::WaitWhileHeld(std::int64_t& deadline, bool& dropRest) {
  pollfd p{outFd_, POLLOUT, 0};
  if (poll(&p, 1, 0) > 0) {
    if ((p.revents & POLLOUT) != 0) return true;
    if ((p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
      lost_ = true;
      return false;
    }
  }
  if (CarrierLost()) {
    lost_ = true;
    return false;
  }
  const std::int64_t left = deadline - clock_.MonotonicMs();
  if (left <= 0) {
    lost_ = true;
    return false;
  }
  const HeldSend verdict = heldWait_(static_cast<int>(left));
  if (!open_) return false;  // the wait ended the visit's use of the line
  if (verdict == HeldSend::Wait) deadline = clock_.MonotonicMs() + kSendStallMs;
  dropRest = verdict == HeldSend::GiveUp;
  return true;
}

bool PosixSerialLine::Send(std::string_view bytes) {
  // The line is not asked before every write: a write to a line that has gone fails, and the
  // door looks for the hang-up itself whenever it waits or runs out of the caller's bytes.
  if (!open_ || lost_) return false;
  std::size_t done = 0;
  std::int64_t deadline = clock_.MonotonicMs() + kSendStallMs;
  while (done < bytes.size()) {
    const ssize_t n = write(outFd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      deadline = clock_.MonotonicMs() + kSendStallMs;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      NoteError(errno);
      return false;
    }
    // The line is full (flow control, a slow modem, a reader that stopped): the door may
    // wait as long as the carrier holds; otherwise the wait is bounded.
    if (heldWait_ != nullptr) {
      bool dropRest = false;
      if (!WaitWhileHeld(deadline, dropRest)) return false;
      if (dropRest) return true;
      continue;
    }
    const std::int64_t left = deadline - clock_.MonotonicMs();
    if (left <= 0) {
      lost_ = true;
      return false;
    }
    pollfd p{outFd_, POLLOUT, 0};
    const int r = poll(&p, 1, static_cast<int>(left));
    if (r > 0 && (p.revents & POLLOUT) == 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
      lost_ = true;
      return false;
    }
  }
  return true;
}

}  // namespace ct
