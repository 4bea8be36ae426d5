// SPDX-License-Identifier: MIT
// Cherrytumbler's entry point: the monitor command, or the Linux platform, the signal handlers and
// one visit.
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/base.h"
#include "bbs/bbs.h"
#include "door/door.h"
#include "game/game.h"
#include "monitor/monitor.h"
#include "platform/parts.h"
#include "platform/platform.h"

namespace {

constexpr const char kVersionText[] = "cherrytumbler 2.3\n";

constexpr const char kHelpText[] =
    "Usage: cherrytumbler LOCAL\n"
    "       cherrytumbler DOORFILE [/FD] [SOCKET=FD | CONNECT=TARGET] [UTF8] [/N]\n"
    "                     [RLOGIN=HOST:PORT]\n"
    "       cherrytumbler --check DOORFILE [WORD...] | --check LOCAL\n"
    "       cherrytumbler --monitor [NODE [PID]]\n"
    "       cherrytumbler --rlogin BOARDS\n"
    "       cherrytumbler --help | --version\n"
    "\n"
    "A slot-machine door for bulletin-board systems, started in the directory that\n"
    "holds SETUP.DAT.\n"
    "\n"
    "  LOCAL          a local game for the sysop on this terminal\n"
    "  DOORFILE       the door configuration file: drop-file path, BBS name, sysop's\n"
    "                 first and last name (one a line)\n"
    "  /FD            the caller's line is the standard streams (native Linux doors)\n"
    "  SOCKET=FD      the caller's line is the inherited socket FD\n"
    "  CONNECT=TARGET connect at start-up to the board's HOST:PORT (an IP address or\n"
    "                 localhost) or Unix socket /PATH; that socket is the caller's line\n"
    "  UTF8           the caller's terminal speaks UTF-8 (also CHERRY_CALLER_UTF8=1)\n"
    "  RLOGIN=HOST:PORT play the visit on the door server there (rlogin; the board's\n"
    "                 tag in CHERRY_BOARD_TAG, its secret in the file named by\n"
    "                 CHERRY_BOARD_SECRET_FILE)\n"
    "  /N             the UART's interrupt line (kept; the kernel's driver owns it)\n"
    "  --check        read what a visit with the words that follow would read (the door\n"
    "                 configuration file, the drop file, SETUP.DAT, the data directory),\n"
    "                 as this user, write nothing, and say what it found; exit status 0\n"
    "                 when a visit would start, 1 otherwise\n"
    "  --monitor      list the running nodes; with NODE, watch and steer that node\n"
    "                 (PID picks one of several nodes with that number; Ctrl-] detaches)\n"
    "  --rlogin       serve one rlogin connection (standard input, or descriptor 3 by\n"
    "                 socket activation) to a caller of a board the BOARDS file lists\n"
    "\n"
    "The door's words (LOCAL, /FD, SOCKET=, CONNECT=, UTF8, /N) are taken in any case;\n"
    "--help, --version, --check, --monitor and --rlogin only in lower case, and --help and\n"
    "--version only as the whole command line.\n"
    "\n"
    "Without /FD, SOCKET= or CONNECT=, port n of the drop file is /dev/ttyS<n-1>, or\n"
    "the device named by CHERRY_COM<n>. Exit status: 0 for every orderly end, 1 for a\n"
    "fatal error or a failed start-up check, each told in one line on standard error\n"
    "(never onto the caller's line) and logged in JAMBWERK.ERR. See cherrytumbler(6).\n";

// --help and --version answer only as the whole command line, so that no door
// command line changes its meaning.
bool AnswersAsCommand(int argc, char** argv) {
  if (argc != 2) return false;
  if (std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kHelpText, stdout);
    return true;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    std::fputs(kVersionText, stdout);
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (AnswersAsCommand(argc, argv)) return 0;
  // A check of a node's set-up is no visit: it reads what one would and writes nothing.
  if (argc >= 2 && std::string_view(argv[1]) == "--check") {
    std::string words;
    for (int i = 2; i < argc; ++i) words += (i > 2 ? " " : "") + std::string(argv[i]);
    return ct::RunDoorCheck(words);
  }
  // The sysop's monitor of running nodes is no visit: nothing of the door starts.
  if (argc >= 2 && std::string_view(argv[1]) == "--monitor") {
    ct::InstallSignalHandlers();
    return ct::RunMonitorCommand(std::vector<std::string>(argv + 2, argv + argc));
  }

  // The door server: one rlogin connection, admitted before anything of the door starts.
  // The node it took is held until the process ends.
  ct::NodeClaim node;
  if (argc >= 2 && std::string_view(argv[1]) == "--rlogin") {
    if (argc != 3) {
      std::fputs("Usage: cherrytumbler --rlogin BOARDS\n", stderr);
      return 1;
    }
    if (const std::optional<int> ended = ct::AdmitRloginCaller(argv[2], node)) return *ended;
  }

  // The run's state beside the session record: the score listing and the reel generator.
  ct::GameRun run;
  ct::PosixPlatform platform;
  // A caller run offers its local screen to `--monitor`; a local game is the sysop's own.
  ct::NodeMonitor monitor{platform.console()};
  platform.OfferLocalScreen([&monitor]() -> ct::ScreenWatch* {
    if (ct::session.bbs.localMode != 0) return nullptr;
    return monitor.Offer(ct::session.bbs.nodeNumber, ct::session.bbs.userName) ? &monitor : nullptr;
  });
  ct::InstallPlatform(&platform);
  ct::InstallSignalHandlers();

  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }

  int status = 1;
  try {
    status = ct::RunCherrytumbler(tail);
  } catch (const ct::RunEnded& ended) {
    status = ended.exitStatus;
  } catch (const std::exception& e) {
    // Not a word of it onto the caller's line; the report knows where that is.
    ct::ReportFault(e.what());
  }
  platform.Shutdown();
  // Fault lines held back while the sysop's terminal showed the local screen go below it.
  ct::FlushFaultReports();
  ct::InstallPlatform(nullptr);
  return status;
}
