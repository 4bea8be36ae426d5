// SPDX-License-Identifier: MIT
// The caller's bytes on their way in: one pipeline from the raw line to the caller's keys.
#pragma once

#include <cstdint>

#include "platform/caller_escapes.h"
#include "platform/cp437.h"
#include "platform/telnet_filter.h"

namespace ct {

class SerialLine;

// What the caller's side speaks besides the door's own CP437 bytes.
struct CallerCoding {
  bool telnet = false;  // the line is a socket: raw telnet may come through
  bool utf8 = false;    // the caller's terminal is UTF-8
  bool operator==(const CallerCoding&) const = default;
};

// A raw byte from the caller's line goes through, in order: the telnet filter (a socket),
// UTF-8 to CP437 (a UTF-8 terminal), and then, for a key, the escape sequences swallowed
// whole, NUL dropped, the LF or NUL of a CR pair dropped and DEL made Backspace. All of its
// state is here, and Reset starts all of it afresh.
class CallerInput {
 public:
  // Nothing half received, no CR pending, a peer that has shown nothing, this coding.
  void Reset(CallerCoding coding = {});
  // The coding of the line this input reads: a new line or a new coding starts afresh.
  void Use(const SerialLine* line, CallerCoding coding);
  const CallerCoding& coding() const { return coding_; }
  bool Plain() const { return !coding_.telnet && !coding_.utf8; }
  // True when Reset would change nothing.
  bool Fresh() const;

  // The whole pipeline: the caller's key this raw byte gives (a CP437 byte), or -1.
  int Feed(std::uint8_t raw, std::int64_t nowMs) {
    const int b = Decode(raw);
    return b < 0 ? -1 : Key(static_cast<std::uint8_t>(b), nowMs);
  }
  // Its first half, what the door reads as the caller's bytes: telnet and UTF-8 taken out.
  int Decode(std::uint8_t raw);
  // Its second half: the key a decoded byte gives, or -1.
  int Key(std::uint8_t byte, std::int64_t nowMs);

  // A purge: raw bytes thrown away still pass the telnet filter, so that a command whose rest
  // comes later is not typed in. cutShort: the purge discarded bytes the filter never saw.
  void Discard(std::uint8_t raw);
  void Purged(bool cutShort);

  // The decoded byte a look at the line found, kept until it is read (-1: none).
  int looked = -1;

  bool PeerSpeaksTelnet() const { return telnet_.PeerSpeaksTelnet(); }
  const TelnetFilter& telnet() const { return telnet_; }

 private:
  const SerialLine* line_ = nullptr;
  CallerCoding coding_;
  TelnetFilter telnet_;
  Utf8ToCp437 utf8_;
  CallerEscapes escapes_;
  // The caller's terminal ends a line with CR, CR NUL or CR LF: the LF of a pair is no second
  // key. Kept across inputs, since the pair may be split between two of them.
  bool crSeen_ = false;
};

}  // namespace ct
