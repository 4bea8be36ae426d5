// SPDX-License-Identifier: MIT
// Running the sysop's interactive shell and waiting for it.
#include "platform/shell_command.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

namespace ct {

int RunInteractiveShell(int ttyFd) {
  const char* envShell = std::getenv("SHELL");
  const std::string shell = envShell != nullptr && *envShell != '\0' ? envShell : "/bin/sh";
  // As system() does: the terminal's interrupt keys are for the shell, not for the door.
  struct sigaction ignore {
  }, oldInt{}, oldQuit{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);

  int status = -1;
  const pid_t pid = fork();
  if (pid == 0) {
    for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGHUP, SIGTERM, SIGWINCH, SIGXFSZ})
      signal(sig, SIG_DFL);
    if (ttyFd >= 0 && ttyFd != STDOUT_FILENO) {
      dup2(ttyFd, STDIN_FILENO);
      dup2(ttyFd, STDOUT_FILENO);
      dup2(ttyFd, STDERR_FILENO);
    }
    execl(shell.c_str(), shell.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid > 0) {
    int ws = 0;
    pid_t r;
    do {
      r = waitpid(pid, &ws, 0);
    } while (r < 0 && errno == EINTR);
    if (r == pid) status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
  }
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  return status;
}

}  // namespace ct
