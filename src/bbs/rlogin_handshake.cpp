// SPDX-License-Identifier: MIT
// The rlogin handshake (RFC 1282) a door server reads, and who it says is calling.
#include "bbs/rlogin_handshake.h"

#include <algorithm>
#include <array>
#include <optional>

#include "base/base.h"
#include "platform/parts.h"

namespace ct {

namespace {

// Works out from a caller's opening bytes which board and player are calling. ParseRloginHandshake
// keeps nothing between calls: it is given all the bytes received so far and starts again at the
// first. Once it reports Complete, its fields go to IdentifyRloginCaller, which splits the tagged
// name, finds the board, checks the secret and builds the ledger name with RloginPlayerName. Both
// report a refusal as a reason text in their result.
constexpr std::size_t kLedgerNameWidth = 30;
// One NUL leads and one ends each of the three fields, so the field loop runs one time fewer than
// this.
constexpr int kHandshakeNuls = 4;

// Bytes from 0x80 up pass, as CP437 and UTF-8 names need them. The parameter is unsigned because a
// plain char may be negative and would then compare below 0x20.
bool IsControl(unsigned char b) {
  return b < 0x20 || b == 0x7f;
}

// The field names, for the reason a control character gives.
constexpr std::array<const char*, 3> kFieldNames = {"client-user", "server-user", "terminal"};

struct TaggedName {
  std::string tag;
  std::string name;
};

// `[TAG]name`: TAG 1-8 letters or digits; nothing when the text has another form.
std::optional<TaggedName> SplitTaggedName(std::string_view text) {
  if (text.empty() || text.front() != '[') return std::nullopt;
  const std::size_t close = text.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  // For "[AB]Joe" close is 3, so two characters from index 1 give "AB".
  const std::string_view tag = text.substr(1, close - 1);
  if (!IsBoardTag(tag)) return std::nullopt;
  return TaggedName{std::string(tag), TrimBlanks(text.substr(close + 1))};
}

}  // namespace

HandshakeRead ParseRloginHandshake(std::string_view bytes) {
  HandshakeRead read;
  const auto refuse = [&](std::string reason) {
    read.state = HandshakeState::Refused;
    read.reason = std::move(reason);
    return read;
  };
  if (bytes.empty()) return read;
  if (bytes.front() != '\0') return refuse("the handshake does not start with NUL");
  std::size_t at = 1;
  std::string* fields[] = {&read.fields.clientUser, &read.fields.serverUser, &read.fields.terminal};
  for (std::size_t field = 0; field < kHandshakeNuls - 1; ++field) {
    const std::size_t end = bytes.find('\0', at);
    const std::string_view text =
        bytes.substr(at, (end == std::string_view::npos ? bytes.size() : end) - at);
    // Runs on an unfinished field too, so a bad byte refuses at once instead of waiting for the
    // closing NUL.
    if (std::any_of(text.begin(), text.end(),
                    [](char c) { return IsControl(static_cast<unsigned char>(c)); })) {
      return refuse(std::string("a control character in the ") + kFieldNames[field]);
    }
    // A closing NUL at index 1023 is the last that fits. With 1024 bytes and no NUL yet, it could
    // only come too late, so that is refused rather than left Incomplete.
    if (end == std::string_view::npos || end >= kMostHandshakeBytes) {
      if (bytes.size() >= kMostHandshakeBytes) {
        return refuse("the handshake runs past " + std::to_string(kMostHandshakeBytes) + " bytes");
      }
      return read;  // Incomplete: more is to come
    }
    *fields[field] = std::string(text);
    at = end + 1;
  }
  const std::size_t slash = read.fields.terminal.find('/');
  if (slash != std::string::npos) {
    // Copied before the resize cuts it off: "ansi/9600" becomes "ansi" and "9600".
    read.fields.speed = read.fields.terminal.substr(slash + 1);
    read.fields.terminal.resize(slash);
  }
  read.state = HandshakeState::Complete;
  read.length = at;
  return read;
}

// Walks the longer length without an early exit, reading the shorter string as zeros past its end.
// The size check at the start keeps "ab" and "ab" plus a NUL from matching.
bool SecretsMatch(std::string_view given, std::string_view expected) {
  const std::size_t longest = std::max(given.size(), expected.size());
  unsigned difference = given.size() == expected.size() ? 0U : 1U;
  for (std::size_t i = 0; i < longest; ++i) {
    const auto a = static_cast<unsigned char>(i < given.size() ? given[i] : 0);
    const auto b = static_cast<unsigned char>(i < expected.size() ? expected[i] : 0);
    difference |= static_cast<unsigned>(a ^ b);
  }
  return difference == 0;
}

RloginCaller IdentifyRloginCaller(const RloginHandshake& handshake, const BoardList& boards) {
  RloginCaller caller;
  struct Form {
    const std::string& tagged;
    const std::string& secret;
    bool swapped;
  };
  const Form forms[] = {{handshake.serverUser, handshake.clientUser, false},
                        {handshake.clientUser, handshake.serverUser, true}};
  std::optional<TaggedName> firstTagged;
  for (const Form& form : forms) {
    const std::optional<TaggedName> tagged = SplitTaggedName(form.tagged);
    if (!tagged) continue;
    // Kept for the reason text, so an unknown tag is reported from the first form that has one.
    if (!firstTagged) firstTagged = tagged;
    const BoardEntry* board = FindBoard(boards, tagged->tag);
    if (board == nullptr) continue;
    // A board that is found settles the outcome: a wrong secret returns here and the other form is
    // not tried.
    if (!board->secret.empty() && !SecretsMatch(form.secret, board->secret)) {
      caller.reason = "wrong secret for board " + board->tag;
      return caller;
    }
    if (tagged->name.empty()) {
      caller.reason = "an empty name from board " + board->tag;
      return caller;
    }
    caller.board = board;
    caller.name = tagged->name;
    caller.player = RloginPlayerName(tagged->name, *board);
    caller.swapped = form.swapped;
    // The player text ends in "@" and the tag, so for tag "ABC" four characters or fewer mean no
    // name is left. The board is cleared because nullptr is what marks a refusal; name and player
    // stay filled.
    if (TrimBlanks(caller.player).size() <= board->tag.size() + 1) {
      caller.board = nullptr;
      caller.reason = "no name left in CP437 from board " + board->tag;
    }
    return caller;
  }
  if (firstTagged) {
    caller.reason = "unknown board tag " + firstTagged->tag;
  } else {
    caller.reason = "no [TAG]name in the handshake";
  }
  return caller;
}

std::string RloginPlayerName(std::string_view name, const BoardEntry& board) {
  std::string text;
  if (board.charset == BoardCharset::Utf8) {
    // Converted before the cut, so room counts CP437 characters of one byte and no UTF-8 sequence
    // is split.
    Utf8ToCp437 decoder;
    text = decoder.Feed(name);
  } else {
    text = std::string(name);
  }
  text = TrimBlanks(text);
  // Tag "ABC" leaves 30 - 3 - 1 = 26 characters. The tag must stay under 30 characters, or this
  // unsigned subtraction wraps.
  const std::size_t room = kLedgerNameWidth - board.tag.size() - 1;
  if (text.size() > room) text = TrimBlanks(std::string_view(text).substr(0, room));
  return text + "@" + board.tag;
}

}  // namespace ct
