// SPDX-License-Identifier: MIT
// The rlogin handshake (RFC 1282) a door server reads, and who it says is calling.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "bbs/board_list.h"

namespace ct {

// The whole handshake may take no more than this.
inline constexpr std::size_t kMostHandshakeBytes = 1024;

// `\0client-user\0server-user\0terminal[/speed]\0`.
struct RloginHandshake {
  std::string clientUser;
  std::string serverUser;
  std::string terminal;  // the type before any "/" ("ansi", Synchronet's "xtrn=CODE")
  std::string speed;     // what follows the "/", empty when none is given
};

enum class HandshakeState { Incomplete, Complete, Refused };

struct HandshakeRead {
  HandshakeState state = HandshakeState::Incomplete;
  RloginHandshake fields;
  std::size_t length = 0;  // Complete: the bytes the handshake takes; anything after is typed
  std::string reason;      // Refused: why
};

// What the bytes received so far make of a handshake: more is needed, it is whole, or it can
// never be one (it does not start with NUL, a field holds a control character, or it runs
// past kMostHandshakeBytes).
HandshakeRead ParseRloginHandshake(std::string_view bytes);

// A caller the handshake names: the board, the caller's name there, and the player that is.
struct RloginCaller {
  const BoardEntry* board = nullptr;  // nullptr: refused, with reason
  std::string name;                   // as the board sent it, blanks trimmed
  std::string player;                 // RloginPlayerName of name and the board's tag
  bool swapped = false;               // the client sent `[TAG]name` as the client-user
  std::string reason;
};

// The server-user `[TAG]name` with the board's secret as the client-user, or the two swapped
// (tried second, and only when the first form names no board of the list). A board whose
// secret is "-" takes whatever the other string holds. Secrets compare in constant time. The
// reason never quotes a secret.
RloginCaller IdentifyRloginCaller(const RloginHandshake& handshake, const BoardList& boards);

// The ledger's name of a board's caller: `name@TAG`, the name cut so that the whole fits the
// ledger's 30 characters (and trailing blanks of the cut dropped), so that the same caller is
// found again however long the name is. For a UTF-8 board the name is taken into CP437 first.
std::string RloginPlayerName(std::string_view name, const BoardEntry& board);

// Equal byte strings, in time that does not depend on where they differ.
bool SecretsMatch(std::string_view given, std::string_view expected);

}  // namespace ct
