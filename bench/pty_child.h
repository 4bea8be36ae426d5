// SPDX-License-Identifier: MIT
// The built program on a pseudo-terminal for the process-level figures: its output with the
// time of every read, the caller's answers to the terminal probe, and its resource use.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen_model.h"

namespace ct::bench {

// Nanoseconds on the monotonic clock.
std::int64_t NowNs();

struct ChildOptions {
  std::string workDir;
  std::vector<std::string> args;
  // true: the pty is only the program's standard input and output, as a BBS hands a native
  // door the caller's line (/FD); no controlling terminal, standard error to /dev/null.
  // false: the pty is the sysop's controlling terminal.
  bool callerLine = false;
  // NAME=value pairs added to the program's small fixed environment.
  std::vector<std::string> env;
};

// A second pseudo-terminal the program may mirror to (a watching sysop's terminal): read and
// thrown away whenever the program's own pty is read, so that it never fills up.
class WatchPty {
 public:
  WatchPty();
  ~WatchPty();
  WatchPty(const WatchPty&) = delete;
  WatchPty& operator=(const WatchPty&) = delete;
  const std::string& slaveName() const { return slaveName_; }
  int master() const { return master_; }
  std::size_t bytesRead = 0;

 private:
  int master_ = -1;
  int slave_ = -1;  // held open so that the mirror never sees a hang-up
  std::string slaveName_;
};

struct ChildEnd {
  int waitStatus = 0;
  rusage usage{};
};

class PtyChild {
 public:
  PtyChild(const std::string& program, const ChildOptions& options);
  ~PtyChild();
  PtyChild(const PtyChild&) = delete;
  PtyChild& operator=(const PtyChild&) = delete;

  // When fork was called, and when the first byte of output arrived (0: none yet).
  std::int64_t startNs() const { return startNs_; }

  // Reads what is there, waiting up to timeoutMs for it; false when nothing came.
  bool Pump(int timeoutMs);
  bool WaitFor(const std::function<bool()>& done, int timeoutMs);
  bool WaitForText(const std::string& text, int timeoutMs);
  // Waits until nothing has arrived for quietMs.
  bool WaitForQuiet(int quietMs, int timeoutMs);
  void Write(std::string_view bytes);
  // Writes all of bytes while reading the program's output, so that neither side blocks;
  // returns when done() holds after the last byte went out, or false after timeoutMs.
  bool Burst(std::string_view bytes, const std::function<bool()>& done, int timeoutMs);
  void Watch(WatchPty* watch) { watch_ = watch; }

  // Every read: when it returned and where its bytes start in output().
  struct Chunk {
    std::int64_t ns;
    std::size_t offset;
  };
  const std::vector<Chunk>& chunks() const { return chunks_; }
  const std::string& output() const { return output_; }
  const ScreenModel& screen() const { return screen_; }
  bool ScreenHas(const std::string& text) const;

  // CPU seconds the program has used so far (user and system), from /proc.
  double CpuSeconds() const;
  // Context switches of the program so far, voluntary and not, from /proc: one each time it
  // went to sleep or was put aside, a count of its wake-ups.
  long long ContextSwitches() const;
  pid_t pid() const { return pid_; }

  // True once the program has ended (it is left to WaitExit to collect).
  bool Ended() const;
  // Closes the line and waits for the end; the program's own resource use.
  std::optional<ChildEnd> WaitExit(int timeoutMs, bool hangUp);

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  std::int64_t startNs_ = 0;
  std::string output_;
  std::vector<Chunk> chunks_;
  ScreenModel screen_;
  std::size_t probesAnswered_ = 0;
  WatchPty* watch_ = nullptr;
  // Reads the watching pty if it has something; true when it had.
  bool DrainWatch();
};

}  // namespace ct::bench
