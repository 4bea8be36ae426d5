// SPDX-License-Identifier: MIT
// The Linux platform: clock and waits on poll, keys decoded from the terminal, the shell, the line.
#include "platform/posix_platform.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

#include "platform/carrier_event.h"
#include "platform/key_decoder.h"
#include "platform/local_console.h"
#include "platform/posix_peer_link.h"
#include "platform/posix_serial_line.h"
#include "platform/posix_terminal.h"
#include "platform/screen_watch.h"
#include "platform/shell_command.h"
#include "platform/signals.h"
#include "platform/socket_connect.h"
#include "platform/steady_clock.h"

namespace ct {

namespace {

constexpr int kSmallTerminalPauseMs = 3000;
constexpr int kKeyReadsPerCall = 16;

std::tm LocalNow(int* millisecond = nullptr) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  const time_t t = ts.tv_sec;
  std::tm lt{};
  localtime_r(&t, &lt);
  if (millisecond != nullptr) *millisecond = static_cast<int>(ts.tv_nsec / 1000000);
  return lt;
}

class PosixClock : public Clock {
 public:
  TimeOfDay Now() override {
    int ms = 0;
    const std::tm lt = LocalNow(&ms);
    // A leap second is shown as the last of its minute, to its end.
    return {lt.tm_hour, lt.tm_min, std::min(lt.tm_sec, 59), lt.tm_sec > 59 ? 999 : ms};
  }
  CalendarDate Today() override {
    const std::tm lt = LocalNow();
    return {lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday};
  }
  std::int64_t MonotonicMs() override { return SteadyMs(); }
  // Sleeps, but a signal that wants attention ends the sleep early. Monitors are served
  // meanwhile, so that one attaching during a pause is not kept waiting.
  void SleepMs(int ms) override {
    const std::int64_t end = SteadyMs() + std::max(ms, 0);
    std::vector<pollfd> p;
    for (;;) {
      const std::int64_t left = end - SteadyMs();
      if (left <= 0) return;
      p.assign(1, pollfd{SignalWakeFd(), POLLIN, 0});
      if (monitor != nullptr) monitor->AddPollFds(p);
      const int n = poll(p.data(), p.size(), static_cast<int>(left));
      if ((n > 0 && p[0].revents != 0) || (n < 0 && errno == EINTR)) {
        if (onWake) onWake();
        return;
      }
      if (n > 0 && monitor != nullptr) monitor->Service();
    }
  }
  std::function<void()> onWake;
  ScreenWatch* monitor = nullptr;
};

// The sysop's keys: raw bytes from the terminal, decoded into PC key strings.
class TerminalKeyboard : public LocalKeyboard {
 public:
  void Attach(int fd, std::function<void()> onGone) {
    fd_ = fd;
    onGone_ = std::move(onGone);
    decoder_.Clear();
  }
  int fd() const { return fd_; }
  // The keys of the monitor that holds the node's keyboard come after the terminal's own.
  void SetMonitor(ScreenWatch* monitor) { monitor_ = monitor; }
  bool Pending() const {
    return decoder_.Pending() || (monitor_ != nullptr && monitor_->KeyPending());
  }
  // True when the last key came from a monitor rather than from this terminal.
  bool LastFromMonitor() const { return lastFromMonitor_; }

  // The wait that has just ended saw nothing from the terminal (or from the monitor's
  // sockets): for the rest of this millisecond the reads need not ask again (what comes
  // meanwhile wakes the next wait at once).
  void NoteQuiet(bool terminal, bool monitor) {
    const std::int64_t until = SteadyMs() + 1;
    terminalQuietUntil_ = terminal ? until : 0;
    monitorQuietUntil_ = monitor ? until : 0;
  }

  std::string ReadKey() override {
    Pump();
    std::string key = decoder_.Next(SteadyMs());
    const bool monitorQuiet = monitorQuietUntil_ != 0 && SteadyMs() <= monitorQuietUntil_ &&
                              monitor_ != nullptr && !monitor_->KeyPending();
    if (!key.empty()) {
      lastFromMonitor_ = false;
    } else if (monitor_ != nullptr && !monitorQuiet) {
      key = monitor_->ReadKey();
      if (!key.empty()) lastFromMonitor_ = true;
    }
    return key;
  }
  void Flush() override {
    if (fd_ >= 0) tcflush(fd_, TCIFLUSH);
    Pump();
    decoder_.Clear();
    if (monitor_ != nullptr) monitor_->FlushKeys();
  }
  // Moves the bytes the terminal has into the decoder; notices a terminal that went away.
  void Pump() {
    if (terminalQuietUntil_ != 0 && SteadyMs() <= terminalQuietUntil_) return;
    for (int i = 0; i < kKeyReadsPerCall && fd_ >= 0; ++i) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 0) <= 0 || p.revents == 0) return;
      if ((p.revents & POLLIN) == 0) return Gone();
      char buf[256];
      const ssize_t n = read(fd_, buf, sizeof buf);
      if (n > 0) {
        decoder_.Feed(std::string_view(buf, static_cast<std::size_t>(n)), SteadyMs());
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        return Gone();
      }
    }
  }

 private:
  void Gone() {
    fd_ = -1;
    if (onGone_) onGone_();
  }
  int fd_ = -1;
  std::function<void()> onGone_;
  KeyDecoder decoder_;
  ScreenWatch* monitor_ = nullptr;
  bool lastFromMonitor_ = false;
  std::int64_t terminalQuietUntil_ = 0;
  std::int64_t monitorQuietUntil_ = 0;
};

bool SameDevice(int a, int b) {
  struct stat sa {
  }, sb{};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode) &&
         sa.st_rdev == sb.st_rdev;
}

int LastContentRow(const ScreenModel& model) {
  for (int row = ScreenModel::kRows; row >= 1; --row) {
    for (int col = 1; col <= ScreenModel::kCols; ++col) {
      const Cell c = model.At(row, col);
      if ((c.ch != ' ' && c.ch != 0) || c.bg() != 0) return row;
    }
  }
  return 1;
}

}  // namespace

struct PosixPlatform::Impl {
  PosixClock clock;
  TerminalKeyboard keyboard;
  PosixSerialLine line{STDIN_FILENO, STDOUT_FILENO, &clock};
  LocalConsole console;
  ScreenWatchOffer offer;
  ScreenWatch* monitor = nullptr;
  std::unique_ptr<PosixTerminal> terminal;
  bool attached = false;
  bool callerOwnsStdio = false;

  void HandleWake() {
    if (DrainSignalWake() && terminal) console.Repaint();
  }

  // Every wait also watches the signal wake-up and the monitor's sockets: they go after the
  // waits's own descriptors; the index of the wake-up entry is returned, the monitor's follow.
  std::size_t AddWakeAndMonitor(std::vector<pollfd>& p) const {
    const std::size_t wakeIndex = p.size();
    p.push_back({SignalWakeFd(), POLLIN, 0});
    if (monitor != nullptr) monitor->AddPollFds(p);
    return wakeIndex;
  }

  // The monitor's clients are served when any of its sockets (after wakeIndex) has news.
  void ServeMonitor(const std::vector<pollfd>& p, std::size_t wakeIndex) {
    for (std::size_t i = wakeIndex + 1; i < p.size(); ++i) {
      if (p[i].revents != 0) {
        monitor->Service();
        return;
      }
    }
  }

  // The local screen goes to the watch the offer gives (main's: the monitor, for a caller
  // run); without one the run simply goes unwatched (the monitor command says why).
  void OfferMonitor() {
    monitor = offer ? offer() : nullptr;
    if (monitor == nullptr) return;
    keyboard.SetMonitor(monitor);
    clock.monitor = monitor;
  }

  // The shell the monitor's sysop asked for runs on the monitor's terminal. The wait ends
  // early when the run is ending (hang-up, termination): the door then goes on to its end.
  int RunShellOnMonitor() {
    const int lineFd = line.inputFd();
    std::vector<pollfd> extra{{SignalWakeFd(), POLLIN, 0}};
    if (lineFd >= 0) extra.push_back({lineFd, 0, 0});
    const int status = monitor->RunShellOnMonitor(extra, [&] {
      HandleWake();
      if (CarrierLossPending()) return true;
      pollfd p{lineFd, 0, 0};
      return lineFd >= 0 && poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR)) != 0;
    });
    keyboard.Flush();
    return status;
  }

  void NoteSmallTerminal() {
    int rows = 0, cols = 0;
    if (!terminal->Size(rows, cols) || (rows >= ScreenModel::kRows && cols >= ScreenModel::kCols)) {
      return;
    }
    char note[200];
    std::snprintf(note, sizeof note,
                  "\r\nCherrytumbler: this terminal has %d rows and %d columns; the local screen "
                  "is 80 x 25, so part of it will not show here.\r\n",
                  rows, cols);
    terminal->Write(note);
    // Long enough to be read; any key goes on at once.
    const int fd = terminal->keyboardFd();
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, kSmallTerminalPauseMs) > 0 && fd >= 0) tcflush(fd, TCIFLUSH);
  }
};

PosixPlatform::PosixPlatform() : impl_(std::make_unique<Impl>()) {
  impl_->clock.onWake = [this] { impl_->HandleWake(); };
}

PosixPlatform::~PosixPlatform() {
  Shutdown();
}

Clock& PosixPlatform::clock() {
  return impl_->clock;
}
LocalKeyboard& PosixPlatform::keyboard() {
  return impl_->keyboard;
}
SerialLine& PosixPlatform::line() {
  return impl_->line;
}
LocalConsole& PosixPlatform::console() {
  return impl_->console;
}
void PosixPlatform::OfferLocalScreen(ScreenWatchOffer offer) {
  impl_->offer = std::move(offer);
}
bool PosixPlatform::CallerOwnsStdio() const {
  return impl_->callerOwnsStdio;
}

std::optional<std::string> PosixPlatform::GetEnv(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

bool PosixPlatform::UseCallerSocket(int fd) {
  return impl_->line.UseSocket(fd);
}

bool PosixPlatform::CallerLineIsSocket() {
  return impl_->line.FossilIsSocket();
}

bool PosixPlatform::CallerStreamsMissing() {
  return impl_->line.StreamsMissing();
}

bool PosixPlatform::ConnectCallerSocket(const std::string& target, std::string& problem) {
  return impl_->line.ConnectSocket(target, problem);
}

void PosixPlatform::AttachLocalScreen(bool lineOwnsStdio) {
  Impl& im = *impl_;
  if (im.attached) return;
  im.attached = true;
  im.callerOwnsStdio = lineOwnsStdio;
  im.OfferMonitor();
  if (!lineOwnsStdio) {
    const int keys = isatty(STDIN_FILENO) ? STDIN_FILENO : -1;
    const int screen = isatty(STDOUT_FILENO) ? STDOUT_FILENO : -1;
    if (keys >= 0 || screen >= 0)
      im.terminal = std::make_unique<PosixTerminal>(keys, screen, false);
  } else {
    // The standard streams are the caller's: the sysop may watch on a terminal of their own.
    const char* watch = std::getenv("CHERRY_LOCAL_TTY");
    if (watch != nullptr && *watch != '\0') {
      const int fd = open(watch, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
      // A terminal that is the caller's own line would hand the caller the sysop's keys.
      if (fd >= 0 && isatty(fd) && !SameDevice(fd, STDIN_FILENO) &&
          !SameDevice(fd, STDOUT_FILENO)) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        im.terminal = std::make_unique<PosixTerminal>(fd, fd, true);
      } else if (fd >= 0) {
        close(fd);
      }
    }
  }
  if (!im.terminal) return;
  // The sysop's own terminal closing ends a local session as a hang-up would.
  const bool endsSession = !lineOwnsStdio;
  im.keyboard.Attach(im.terminal->keyboardFd(), [this, endsSession] {
    if (endsSession && !impl_->line.IsOpen()) RaiseCarrierLoss();
  });
  if (im.terminal->screenFd() >= 0) {
    im.NoteSmallTerminal();
    // Also wipes whatever a larger terminal shows outside the 80x25 screen.
    im.terminal->Write("\x1b[0m\x1b[2J");
    im.console.AttachMirror(im.terminal.get());
  }
}

void PosixPlatform::WaitForInput(int ms) {
  WaitForInputOr(-1, ms);
}

void PosixPlatform::WaitForInputOr(int otherFd, int ms) {
  Impl& im = *impl_;
  if (im.line.Buffered()) return;
  int timeout = std::max(ms, 0);
  // A half-received key sequence is decided after a short wait: wake up for it.
  if (im.keyboard.Pending()) timeout = std::min<int>(timeout, static_cast<int>(kEscTimeoutMs));
  std::vector<pollfd> p;
  const int lineFd = im.line.inputFd();
  const int keyFd = im.keyboard.fd();
  if (lineFd >= 0) p.push_back({lineFd, POLLIN, 0});
  const std::size_t keyIndex = p.size();
  if (keyFd >= 0) p.push_back({keyFd, POLLIN, 0});
  if (otherFd >= 0) p.push_back({otherFd, POLLIN, 0});
  const std::size_t wakeIndex = im.AddWakeAndMonitor(p);
  const int n = poll(p.data(), p.size(), timeout);
  if (n < 0) return;
  // What the poll saw quiet is not asked again by the reads of the input pass that follows;
  // what it saw ready is read at once.
  bool monitorQuiet = true;
  for (std::size_t i = wakeIndex + 1; i < p.size(); ++i) monitorQuiet &= p[i].revents == 0;
  if (lineFd >= 0) im.line.NoteQuiet(p[0].revents == 0);
  im.keyboard.NoteQuiet(keyFd >= 0 && p[keyIndex].revents == 0, monitorQuiet);
  if (n == 0) return;
  if (p[wakeIndex].revents != 0) im.HandleWake();
  if (keyFd >= 0 && (p[keyIndex].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    im.keyboard.Pump();
  }
  im.ServeMonitor(p, wakeIndex);
}

void PosixPlatform::WaitForCaller(int ms) {
  Impl& im = *impl_;
  if (im.line.Buffered()) return;
  const std::int64_t end = SteadyMs() + std::max(ms, 0);
  const int lineFd = im.line.inputFd();
  std::vector<pollfd> p;
  for (;;) {
    const std::int64_t left = end - SteadyMs();
    if (left <= 0) return;
    p.clear();
    if (lineFd >= 0) p.push_back({lineFd, POLLIN, 0});
    const std::size_t wakeIndex = im.AddWakeAndMonitor(p);
    if (poll(p.data(), p.size(), static_cast<int>(left)) <= 0) return;
    if (p[wakeIndex].revents != 0) {
      im.HandleWake();
      return;
    }
    // Input, a hang-up or an error on the line: the caller looks at the line.
    if (lineFd >= 0 && p[0].revents != 0) {
      im.line.NoteQuiet(false);
      return;
    }
    // Only the monitor: its clients are served and the wait goes on.
    im.ServeMonitor(p, wakeIndex);
  }
}

void PosixPlatform::WaitForHangUp(int ms) {
  WaitForHangUpOr(-1, ms);  // poll passes over a negative descriptor
}

void PosixPlatform::WaitForHangUpOr(int fd, int ms) {
  Impl& im = *impl_;
  const std::int64_t end = SteadyMs() + std::max(ms, 0);
  const int lineFd = im.line.inputFd();
  // A directly driven port can lose its carrier without the device saying so: its modem
  // lines are looked at once a second.
  const std::int64_t slice = lineFd >= 0 && im.line.mode() == LineMode::Uart ? 1000 : ms;
  std::vector<pollfd> p;
  for (;;) {
    const std::int64_t left = end - SteadyMs();
    if (left <= 0) return;
    p.clear();
    p.push_back({fd, POLLIN, 0});
    // No POLLIN: the caller's bytes wait for the next read; only the end of the line wakes.
    if (lineFd >= 0) p.push_back({lineFd, POLLRDHUP, 0});
    const std::size_t wakeIndex = im.AddWakeAndMonitor(p);
    const int n = poll(p.data(), p.size(), static_cast<int>(std::min(left, slice)));
    if (n < 0 && errno != EINTR) return;
    if (n == 0) {
      if (slice < ms) return;  // the caller looks at the modem lines
      continue;
    }
    if (n < 0 || p[wakeIndex].revents != 0) {
      im.HandleWake();
      return;
    }
    if (lineFd >= 0 && p[1].revents != 0) {
      im.line.NoteQuiet(false);  // the caller looks for the end at once
      return;
    }
    if (p[0].revents != 0) return;
    im.ServeMonitor(p, wakeIndex);
  }
}

void PosixPlatform::WaitForLineRoom(int ms) {
  Impl& im = *impl_;
  const int outFd = im.line.outputFd();
  const int inFd = im.line.inputFd();
  const int keyFd = im.keyboard.fd();
  int timeout = std::max(ms, 0);
  // A half-received key sequence is decided after a short wait: wake up for it.
  if (im.keyboard.Pending()) timeout = std::min<int>(timeout, static_cast<int>(kEscTimeoutMs));
  // A directly driven port can lose its carrier without the device saying so: the caller
  // looks at its modem lines once a second.
  if (outFd >= 0 && im.line.mode() == LineMode::Uart) timeout = std::min(timeout, 1000);
  std::vector<pollfd> p;
  if (outFd >= 0) p.push_back({outFd, POLLOUT, 0});
  // No POLLIN: the caller's bytes wait for the next read; only the end of the line wakes.
  if (inFd >= 0 && inFd != outFd) p.push_back({inFd, POLLRDHUP, 0});
  if (keyFd >= 0) p.push_back({keyFd, POLLIN, 0});
  const std::size_t wakeIndex = im.AddWakeAndMonitor(p);
  const int n = poll(p.data(), p.size(), timeout);
  if (n < 0 && errno == EINTR) im.HandleWake();
  if (n <= 0) return;
  if (p[wakeIndex].revents != 0) im.HandleWake();
  im.ServeMonitor(p, wakeIndex);
}

int PosixPlatform::RunShell() {
  Impl& im = *impl_;
  // The shell key came from a monitor: the shell is for that sysop's terminal.
  if (im.keyboard.LastFromMonitor() && im.monitor != nullptr && im.monitor->LastKeyFromMonitor()) {
    return im.RunShellOnMonitor();
  }
  if (!im.terminal || im.terminal->screenFd() < 0) return -1;  // no local terminal to run it on
  im.terminal->Suspend();
  const int status = RunInteractiveShell(im.terminal->screenFd());
  im.terminal->Resume();
  im.keyboard.Flush();
  im.console.Repaint();
  return status;
}

void PosixPlatform::Shutdown() {
  Impl& im = *impl_;
  if (im.terminal) {
    int row = LastContentRow(im.console.model());
    int rows = 0, cols = 0;
    if (im.terminal->Size(rows, cols)) row = std::min(row, rows);
    im.console.AttachMirror(nullptr);
    im.keyboard.Attach(-1, nullptr);
    im.terminal->SetFinalRow(row);
    im.terminal.reset();
  }
  im.keyboard.SetMonitor(nullptr);
  im.clock.monitor = nullptr;
  if (im.monitor != nullptr) im.monitor->Stop();
  im.monitor = nullptr;
  im.line.Close();
}

std::unique_ptr<PeerLink> PosixPlatform::ConnectPeer(const std::string& target, int timeoutMs,
                                                     std::string& problem) {
  const int fd = ConnectToTarget(target, timeoutMs, problem);
  if (fd < 0) return nullptr;
  return std::make_unique<PosixPeerLink>(fd);
}

// As WaitForInput, with the peer's socket watched beside the line and the keyboard.
void PosixPlatform::WaitForInputOrPeer(PeerLink& peer, int ms) {
  auto* link = dynamic_cast<PosixPeerLink*>(&peer);
  WaitForInputOr(link != nullptr ? link->fd() : -1, ms);
}

}  // namespace ct
