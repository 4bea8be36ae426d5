// SPDX-License-Identifier: MIT
// The words of the door's command line, and where a run's local screen may live.
#include "bbs/command_line.h"

#include <string>
#include <string_view>
#include <vector>

#include "base/base.h"
#include "bbs/door_session.h"
#include "platform/platform.h"

namespace ct {

namespace {

// SOCKET=<descriptor>, a word of its own in any case: the caller's connection for any kind
// of drop file, as BBS software passes it that runs its doors with standard input on the
// null device.
constexpr std::string_view kSocketWord = "SOCKET=";
constexpr std::size_t kMostDescriptorDigits = 9;
// CONNECT=<target>: the board listens for the door's connection (a TCP port or a Unix
// socket) and relays the caller through it.
constexpr std::string_view kConnectWord = "CONNECT=";

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// The words of the command line, split at blanks.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t pos = 0;
  while (pos < line.size()) {
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    const std::size_t start = pos;
    while (pos < line.size() && !IsBlank(line[pos])) ++pos;
    if (pos > start) words.push_back(line.substr(start, pos - start));
  }
  return words;
}

}  // namespace

bool CommandLineHasWord(const char* word) {
  const std::string wanted = UpperAscii(word);
  for (std::string_view w : Words(session.startup.commandLine)) {
    if (UpperAscii(w) == wanted) return true;
  }
  return false;
}

bool CommandLineSaysLocal() {
  return CommandLineHasWord("LOCAL");
}

std::optional<int> CommandLineSocketWord() {
  for (std::string_view w : Words(session.startup.commandLine)) {
    if (w.size() <= kSocketWord.size() ||
        UpperAscii(w.substr(0, kSocketWord.size())) != kSocketWord) {
      continue;
    }
    const std::string_view digits = w.substr(kSocketWord.size());
    if (digits.size() > kMostDescriptorDigits ||
        digits.find_first_not_of("0123456789") != std::string_view::npos) {
      continue;
    }
    return std::stoi(std::string(digits));
  }
  return std::nullopt;
}

std::optional<std::string> CommandLineConnectWord() {
  for (std::string_view w : Words(session.startup.commandLine)) {
    if (w.size() > kConnectWord.size() &&
        UpperAscii(w.substr(0, kConnectWord.size())) == kConnectWord) {
      return std::string(w.substr(kConnectWord.size()));
    }
  }
  return std::nullopt;
}

std::optional<std::string> CallerConnectTarget() {
  if (CommandLineSocketWord()) return std::nullopt;
  return CommandLineConnectWord();
}

std::optional<int> CallerSocketHandle() {
  if (const std::optional<int> word = CommandLineSocketWord()) return word;
  if (CommandLineConnectWord()) return std::nullopt;
  if (session.bbs.dropFileKind != DropFileKind::Door32Sys || session.bbs.callerHandle < 0) {
    return std::nullopt;
  }
  if (session.bbs.callerCommType != 0 || Plat().CallerStreamsMissing())
    return session.bbs.callerHandle;
  return std::nullopt;
}

bool StreamsMayBeCallers() {
  if (CommandLineSaysLocal()) return false;
  return session.bbs.useFossil == 1 || CommandLineSocketWord().has_value() ||
         CommandLineConnectWord().has_value() ||
         session.bbs.dropFileKind == DropFileKind::Door32Sys;
}

void ShowStartupFault() {
  // No caller is served from here on; a local run offers nothing to monitors either.
  session.bbs.localMode = 1;
  Plat().AttachLocalScreen(StreamsMayBeCallers());
}

}  // namespace ct
