// SPDX-License-Identifier: MIT
// Starts the built program on a pseudo-terminal, as a sysop's terminal or as a caller's line.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen_model.h"

namespace ct::test {

struct PtyOptions {
  std::filesystem::path workDir = ".";
  std::vector<std::string> args;           // after the program name
  std::map<std::string, std::string> env;  // added to a small fixed environment
  // false: the pty is the program's controlling terminal and its stdin, stdout and stderr
  // (a sysop at the console). true: the pty is only its stdin and stdout, the line a BBS
  // hands a FOSSIL-mode door; stderr is kept apart and there is no local terminal.
  bool callerLine = false;
  int rows = 25;
  int cols = 80;
  // Terminal settings the program starts with; nullopt: the pty's defaults (cooked, echo).
  std::optional<termios> startTermios;
};

class PtyProcess {
 public:
  // program: the built door (tests pass CHERRY_BINARY).
  PtyProcess(const std::string& program, const PtyOptions& options);
  ~PtyProcess();
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;

  // Reads output until the screen satisfies done or timeoutMs pass; true when it did.
  bool WaitFor(const std::function<bool(const ScreenModel&)>& done, int timeoutMs);
  // True once any row of the screen holds text.
  bool WaitForText(const std::string& text, int timeoutMs = 10000);
  bool ScreenHas(const std::string& text) const;
  // Reads until the program has written nothing for quietMs: it is then waiting for a key
  // (and has dropped whatever keys it drops before a prompt). False after timeoutMs.
  bool WaitForQuiet(int quietMs = 300, int timeoutMs = 10000);
  // WaitForText, then WaitForQuiet: the screen shows text and the program waits for a key.
  bool WaitForPrompt(const std::string& text, int timeoutMs = 10000);
  // Everything received so far, as a printable dump for failure messages.
  std::string ScreenDump() const;

  void Write(std::string_view bytes);
  // Writes as much of bytes as the program takes within timeoutMs; true when all of it.
  bool WriteWithin(std::string_view bytes, int timeoutMs);
  // Closes the pty's master side: the terminal (or the caller's line) hangs up.
  void HangUp();
  // Sends a signal to the program.
  void Signal(int sig);
  // Waits for the program to end, reading its output meanwhile; the raw wait status.
  std::optional<int> WaitExit(int timeoutMs = 10000);

  // The terminal settings of the pty now (they outlive the program: the test keeps the
  // slave side open).
  termios Termios() const;
  // The settings the program was started with.
  const termios& StartTermios() const { return start_; }
  const ScreenModel& screen() const { return screen_; }
  const std::string& output() const { return output_; }
  // What the program wrote to stderr (callerLine runs only).
  std::string ErrorOutput();
  pid_t pid() const { return pid_; }

 private:
  // Reads what is there, waiting up to timeoutMs for the first bytes; false at end of output.
  bool Pump(int timeoutMs);
  int master_ = -1;
  int slave_ = -1;
  int errRead_ = -1;
  pid_t pid_ = -1;
  int pidFd_ = -1;
  bool exited_ = false;
  int waitStatus_ = 0;
  termios start_{};
  ScreenModel screen_;
  std::string output_;
  std::string errors_;
};

// Equal in every field a program can change with tcsetattr.
bool SameTermios(const termios& a, const termios& b);
std::string DescribeTermios(const termios& t);

}  // namespace ct::test
