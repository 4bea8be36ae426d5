// SPDX-License-Identifier: MIT
// The rlogin handshake a board's connector sends, and how it reads the server's answer.
#include "door/connector_handshake.h"

#include <cstddef>
#include <cstdint>

#include "base/base.h"

namespace ct {

namespace {

constexpr std::string_view kRloginWord = "RLOGIN=";
constexpr std::size_t kLongestTag = 8;
// The server reads at most 1,024 bytes of handshake; the secret has room, the name its 30.
constexpr std::size_t kLongestSecret = 512;
constexpr std::size_t kPlayerChars = 30;
constexpr std::size_t kLongestRefusal = 80;
constexpr std::string_view kDefaultSpeed = "38400";

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

bool IsControl(unsigned char c) {
  return c < 0x20 || c == 0x7f;
}

bool IsAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string_view TrimmedView(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<std::string> RloginWordOf(std::string_view commandLine) {
  std::size_t pos = 0;
  while (pos < commandLine.size()) {
    while (pos < commandLine.size() && IsBlank(commandLine[pos])) ++pos;
    const std::size_t start = pos;
    while (pos < commandLine.size() && !IsBlank(commandLine[pos])) ++pos;
    const std::string_view word = commandLine.substr(start, pos - start);
    if (word.size() >= kRloginWord.size() &&
        UpperAscii(std::string(word.substr(0, kRloginWord.size()))) == kRloginWord) {
      return std::string(word.substr(kRloginWord.size()));
    }
  }
  return std::nullopt;
}

std::string BoardTagProblem(std::string_view tag) {
  if (tag.empty()) return "is empty";
  if (tag.size() > kLongestTag) return "is longer than 8 characters";
  for (char c : tag) {
    if (!IsAlnum(c)) return "holds a character that is no letter or digit";
  }
  return {};
}

std::string SecretFromFileText(std::string_view text, std::string& problem) {
  problem.clear();
  const std::size_t end = text.find_first_of("\r\n");
  const std::string_view line = TrimmedView(text.substr(0, end));
  if (line.empty()) {
    problem = "holds no secret on its first line";
    return {};
  }
  if (line.size() > kLongestSecret) {
    problem = "holds a secret longer than 512 characters";
    return {};
  }
  for (char c : line) {
    if (IsControl(static_cast<unsigned char>(c))) {
      problem = "holds a control character in its secret";
      return {};
    }
  }
  return std::string(line);
}

std::string HandshakeCallerName(std::string_view name) {
  std::string kept;
  for (char c : name) {
    if (!IsControl(static_cast<unsigned char>(c))) kept += c;
  }
  std::string_view trimmed = TrimmedView(kept);
  // "[TAG]" takes at most 10 of the player's 30 characters; the server cuts the rest its way.
  if (trimmed.size() > kPlayerChars) trimmed = TrimmedView(trimmed.substr(0, kPlayerChars));
  return std::string(trimmed);
}

std::string RloginServerUser(std::string_view tag, std::string_view name) {
  return "[" + std::string(tag) + "]" + std::string(name);
}

std::string RloginTerminal(std::string_view connectSpeed) {
  const std::string_view speed = TrimmedView(connectSpeed);
  const bool number = !speed.empty() && speed.size() <= 9 &&
                      speed.find_first_not_of("0123456789") == std::string_view::npos &&
                      speed.find_first_not_of('0') != std::string_view::npos;
  return "ansi/" + std::string(number ? speed : kDefaultSpeed);
}

std::string BuildRloginHandshake(std::string_view clientUser, std::string_view serverUser,
                                 std::string_view terminal) {
  std::string out(1, '\0');
  for (std::string_view part : {clientUser, serverUser, terminal}) {
    out += part;
    out += '\0';
  }
  return out;
}

ServerAnswerKind ClassifyServerAnswer(std::string_view received) {
  if (received.empty()) return ServerAnswerKind::Pending;
  return received.front() == '\0' ? ServerAnswerKind::Accepted : ServerAnswerKind::Refused;
}

std::string RefusalText(std::string_view received) {
  std::string text;
  for (char c : received) {
    if (c == '\r' || c == '\n') {
      if (!TrimmedView(text).empty()) break;
      continue;
    }
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7f) text += c;
    if (text.size() >= kLongestRefusal) break;
  }
  const std::string_view shown = TrimmedView(text);
  if (shown.empty()) return {};
  return "\"" + std::string(shown) + "\"";
}

}  // namespace ct
