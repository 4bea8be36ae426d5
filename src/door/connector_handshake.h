// SPDX-License-Identifier: MIT
// The connector's side of an rlogin (RFC 1282) handshake with a door server, as pure
// functions: the RLOGIN= word, the board's tag and secret, the four strings, the answer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ct {

// The target of an RLOGIN=<host:port> word of the command line (any case, the target as
// written, possibly empty), else nothing.
std::optional<std::string> RloginWordOf(std::string_view commandLine);

// "" when tag may stand in a handshake (1 to 8 ASCII letters or digits), else why not.
std::string BoardTagProblem(std::string_view tag);

// The secret a secret file holds: its first line without blanks around it. "" with problem
// set when there is none, or it is longer than a handshake allows, or it holds a control byte.
std::string SecretFromFileText(std::string_view text, std::string& problem);

// The caller's name as the handshake carries it: control bytes dropped, blanks around it
// trimmed, cut so that "[TAG]" and the name fit the server's 30 characters of a player.
std::string HandshakeCallerName(std::string_view name);

// "[TAG]name": the server-user string that names the board and its caller.
std::string RloginServerUser(std::string_view tag, std::string_view name);

// "ansi/<speed>": the connect speed of the drop file when it is a number, else 38400.
std::string RloginTerminal(std::string_view connectSpeed);

// "\0client-user\0server-user\0terminal\0".
std::string BuildRloginHandshake(std::string_view clientUser, std::string_view serverUser,
                                 std::string_view terminal);

// What the server's first bytes say.
enum class ServerAnswerKind {
  Pending,   // nothing yet
  Accepted,  // the NUL came first: the visit begins with the bytes after it
  Refused,   // anything else came first: the server speaks to the caller and closes
};
ServerAnswerKind ClassifyServerAnswer(std::string_view received);

// The server's refusal as a line for the log: printable ASCII of its first line, at most
// 80 characters, quoted ("" when it said nothing readable).
std::string RefusalText(std::string_view received);

}  // namespace ct
