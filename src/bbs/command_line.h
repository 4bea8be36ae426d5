// SPDX-License-Identifier: MIT
// The words of the door's command line, and where a run's local screen may live.
#pragma once

#include <optional>
#include <string>

namespace ct {

// True when the command line holds word (separated by blanks, any case).
bool CommandLineHasWord(const char* word);
// True when the command line holds the word LOCAL (a word of its own, any case).
bool CommandLineSaysLocal();
// The descriptor of a SOCKET=<n> word (any case, at most nine digits), else nothing.
std::optional<int> CommandLineSocketWord();
// The target of a CONNECT=<host:port or socket path> word (any case, the target as written),
// else nothing.
std::optional<std::string> CommandLineConnectWord();
// The board's socket the door is to connect to for the caller: a CONNECT= word, unless a
// SOCKET= word names the caller's socket already.
std::optional<std::string> CallerConnectTarget();
// The inherited socket the caller is on: the SOCKET= word, else, without a CONNECT= word, the
// handle of a DOOR32.SYS when the file says it is one (comm type 1 or 2) or when the standard
// streams cannot be the caller's line. Comm type 0 names the standard streams; boards that relay
// the caller's socket to the door's pty write its handle there too, and it must not be read behind
// the relay's back.
std::optional<int> CallerSocketHandle();
// Whether the standard streams may be the caller's line: a run with /FD, SOCKET= or
// DOOR32.SYS never takes them as the sysop's terminal, whatever the drop file says.
bool StreamsMayBeCallers();
// A start-up failure is about to be shown: the local screen goes to the sysop's terminal now
// if start-up has not attached it yet (the process's own terminal when the standard streams
// cannot be the caller's, else CHERRY_LOCAL_TTY), and no caller is served from here on.
void ShowStartupFault();

}  // namespace ct
