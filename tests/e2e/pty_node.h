// SPDX-License-Identifier: MIT
// The door running as BBS software starts it, its caller's line (and the sysop's terminal) on
// a pty the test holds.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/drop_staging.h"
#include "platform/screen_model.h"

namespace ct::test {

// ---- the running door ------------------------------------------------------------------

enum class LineKind {
  Fossil,  // "/FD": the caller's pty is the door's standard input and output
  Uart,    // the drop file's COM1, pointed at the caller's pty by CHERRY_COM1; the sysop's
           // pty is the controlling terminal and standard streams
};

struct NodeOptions {
  NodeDir node;
  LineKind line = LineKind::Fossil;
  // Fossil only: the line is also the door's controlling terminal (a hang-up then also
  // sends SIGHUP), as BBS software that runs doors under forkpty leaves it.
  bool lineIsControllingTerminal = false;
  // Fossil only: the sysop watches on a pty of their own (CHERRY_LOCAL_TTY).
  bool localTerminal = false;
  std::map<std::string, std::string> env;
  // Words after the configuration file and /FD on the command line.
  std::vector<std::string> extraArgs;
  // The largest file the door may write (RLIMIT_FSIZE): a full disk. SIGXFSZ is left at its
  // default action (which kills) unless the BBS is taken to have ignored it.
  std::optional<rlim_t> fileSizeLimit;
  bool bbsIgnoresFileSizeSignal = false;
  // The caller's terminal answers the cursor-position request ESC[6n with ESC[1;1R.
  bool answerProbe = true;
};

// One side of a pty pair the test holds: what was received, as a person sees it.
struct PtySide {
  int master = -1;
  int slave = -1;  // kept open by the test
  std::string slavePath;
  ScreenModel screen;
  std::string output;
};

// The door writes a screen without pauses: this long without a byte, it waits for a key.
inline constexpr int kQuietMs = 150;

class BbsNode {
 public:
  explicit BbsNode(const NodeOptions& options);
  ~BbsNode();  // kills a door still running
  BbsNode(const BbsNode&) = delete;
  BbsNode& operator=(const BbsNode&) = delete;

  // The caller types; output is read meanwhile, so a door that answers at length never
  // waits on a full line while the caller is still typing.
  void Send(std::string_view bytes);
  // The sysop types on the local terminal (Uart runs, or Fossil runs with localTerminal).
  void SendLocal(std::string_view bytes);

  bool WaitFor(const std::function<bool()>& done, int timeoutMs);
  bool WaitForText(const std::string& text, int timeoutMs = 10000);
  // Until the door has written nothing for quietMs (it waits for a key, having dropped
  // the keys it drops before a prompt).
  bool WaitForQuiet(int quietMs = kQuietMs, int timeoutMs = 10000);
  bool WaitForPrompt(const std::string& text, int timeoutMs = 10000);
  // Milliseconds since the door last wrote to the caller.
  std::int64_t QuietForMs() const;
  bool CallerShows(const std::string& text) const;
  bool LocalShows(const std::string& text) const;
  std::string CallerDump() const;
  std::string LocalDump() const;

  // From now on the door stops before each write it makes (the test traces it), so that a
  // moment in the middle of a screen can be held exactly.
  bool HoldWrites();
  // Lets the door go one write at a time, reading what each wrote, until done() holds
  // (true: the door is held before its next write) or it has made `most` writes.
  bool WriteUntil(const std::function<bool()>& done, int most);
  // Lets the door run freely again.
  void ReleaseWrites();
  // The caller hangs up: the test closes its end of the caller's line.
  void HangUp();
  void Kill(int sig);
  // Waits for the door to end; the raw wait status.
  std::optional<int> WaitExit(int timeoutMs = 10000);
  bool Exited() const { return exited_; }
  pid_t pid() const { return pid_; }

  // The caller's line settings as the door found them, and as they are now (the test keeps
  // the line open, so they outlive the door).
  const termios& CallerStartTermios() const { return startTermios_; }
  termios CallerTermios() const;
  // The same for the sysop's terminal.
  const termios& LocalStartTermios() const { return localStartTermios_; }
  termios LocalTermios() const;
  const PtySide& caller() const { return caller_; }
  const PtySide& local() const { return local_; }
  int probesAnswered() const { return probesAnswered_; }
  // What the door wrote on standard error (its start-up complaints).
  std::string ErrorOutput() const;
  const NodeOptions& options() const { return options_; }

 private:
  bool Pump(int timeoutMs);
  void Reap();
  void AnswerProbes(std::string_view bytes);

  NodeOptions options_;
  PtySide caller_;
  PtySide local_;
  fs::path errorPath_;
  termios startTermios_{};
  termios localStartTermios_{};
  pid_t pid_ = -1;
  int pidFd_ = -1;
  bool exited_ = false;
  bool traced_ = false;
  int waitStatus_ = 0;
  std::int64_t lastOutputMs_ = 0;
  std::string probeTail_;
  int probesAnswered_ = 0;
};

// The exit status of a wait status, or -1 when the door did not exit by itself.
int ExitCode(int waitStatus);

}  // namespace ct::test
