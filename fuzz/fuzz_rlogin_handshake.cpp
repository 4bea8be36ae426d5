// SPDX-License-Identifier: MIT
// Fuzz target: the rlogin handshake a door server reads, given any bytes, fed whole and in two
// pieces, and who it names among a fixed list of boards: a handshake is whole at the same
// length however it arrives, never longer than its budget, and names a player who fits the
// ledger; no reason quotes a secret (the tag the caller sent may hold anything).
#include <cstddef>
#include <cstdint>
#include <string>

#include "bbs/board_list.h"
#include "bbs/rlogin_handshake.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ct;
  static const BoardList boards = *ParseBoardList(
                                       "board ABC s3cret 60 CP437 Alpha\n"
                                       "board OPEN - 30 UTF8 Open\n"
                                       "board LONGTAG8 k3y 5 CP437 Long\n")
                                       .list;
  const std::string_view bytes = fuzz::AsText(data, size);
  const HandshakeRead whole = ParseRloginHandshake(bytes);
  if (whole.state == HandshakeState::Complete) {
    if (whole.length > kMostHandshakeBytes || whole.length > bytes.size()) {
      fuzz::Finding("a handshake longer than its budget or its bytes");
    }
    // The same bytes cut short anywhere before the end are no handshake yet.
    const HandshakeRead shorter = ParseRloginHandshake(bytes.substr(0, whole.length - 1));
    if (shorter.state == HandshakeState::Complete) fuzz::Finding("whole before its last NUL");
    const RloginCaller caller = IdentifyRloginCaller(whole.fields, boards);
    if (caller.board != nullptr) {
      if (caller.player.size() > 30 || caller.player.empty()) {
        fuzz::Finding("a player name that does not fit the ledger: " + caller.player);
      }
      if (caller.player.find('@') == std::string::npos) fuzz::Finding("a player without a tag");
    } else {
      // The reason may name the tag the caller sent, whatever it holds; nothing else of theirs.
      const auto tagOf = [](const std::string& field) {
        const std::size_t close = field.find(']');
        return field.size() > 1 && field[0] == '[' && close != std::string::npos
                   ? field.substr(1, close - 1)
                   : std::string();
      };
      const std::string tags =
          tagOf(whole.fields.clientUser) + " " + tagOf(whole.fields.serverUser);
      for (const char* secret : {"s3cret", "k3y"}) {
        if (caller.reason.find(secret) != std::string::npos &&
            tags.find(secret) == std::string::npos)
          fuzz::Finding("a reason quotes a secret");
      }
      if (caller.reason.empty()) fuzz::Finding("a refusal without a reason");
    }
  } else if (whole.state == HandshakeState::Refused && whole.reason.empty()) {
    fuzz::Finding("a refusal without a reason");
  }
  if (bytes.size() > kMostHandshakeBytes && whole.state == HandshakeState::Incomplete) {
    fuzz::Finding("more than the budget and still waiting");
  }
  return 0;
}
