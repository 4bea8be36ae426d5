// SPDX-License-Identifier: MIT
// Terminal key sequences (xterm, VT220, Linux console, rxvt, tmux/screen) to PC key strings.
#include "platform/key_decoder.h"

#include <algorithm>

namespace ct {

namespace {

constexpr char kEsc = 0x1B;
constexpr std::size_t kMaxSequence = 32;    // longer "sequences" are noise
constexpr std::size_t kMaxBuffered = 4096;  // a flood beyond this is dropped

// PC scan codes of the extended keys.
enum Scan : std::uint8_t {
  kShiftTab = 0x0F,
  kF1 = 0x3B,
  kF2 = 0x3C,
  kF3 = 0x3D,
  kF4 = 0x3E,
  kF5 = 0x3F,
  kF6 = 0x40,
  kF7 = 0x41,
  kF8 = 0x42,
  kF9 = 0x43,
  kF10 = 0x44,
  kHome = 0x47,
  kUp = 0x48,
  kPgUp = 0x49,
  kLeft = 0x4B,
  kRight = 0x4D,
  kEnd = 0x4F,
  kDown = 0x50,
  kPgDn = 0x51,
  kIns = 0x52,
  kDel = 0x53,
  kF11 = 0x85,
  kF12 = 0x86,
};

struct KeySeq {
  std::string_view seq;  // after the ESC
  std::uint8_t scan;     // the PC key is character 0 and this, or plain when scan is 0
  char plain = 0;
};

constexpr KeySeq kSequences[] = {
    // Cursor keys: CSI in normal mode, SS3 in application mode.
    {"[A", kUp},
    {"[B", kDown},
    {"[C", kRight},
    {"[D", kLeft},
    {"OA", kUp},
    {"OB", kDown},
    {"OC", kRight},
    {"OD", kLeft},
    // Home and End: xterm, VT220 / tmux / screen / Linux console, rxvt.
    {"[H", kHome},
    {"[F", kEnd},
    {"OH", kHome},
    {"OF", kEnd},
    {"[1~", kHome},
    {"[4~", kEnd},
    {"[7~", kHome},
    {"[8~", kEnd},
    {"[2~", kIns},
    {"[3~", kDel},
    {"[5~", kPgUp},
    {"[6~", kPgDn},
    // Function keys: xterm SS3, VT220 / rxvt tilde forms, Linux console.
    {"OP", kF1},
    {"OQ", kF2},
    {"OR", kF3},
    {"OS", kF4},
    {"[11~", kF1},
    {"[12~", kF2},
    {"[13~", kF3},
    {"[14~", kF4},
    {"[[A", kF1},
    {"[[B", kF2},
    {"[[C", kF3},
    {"[[D", kF4},
    {"[[E", kF5},
    {"[15~", kF5},
    {"[17~", kF6},
    {"[18~", kF7},
    {"[19~", kF8},
    {"[20~", kF9},
    {"[21~", kF10},
    {"[23~", kF11},
    {"[24~", kF12},
    {"[Z", kShiftTab},
    {"OM", 0, '\r'},  // keypad Enter in application mode
};

// Alt with a letter: the PC's scan code of that letter's key.
constexpr std::uint8_t kAltLetter[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,  // A-M
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,  // N-Z
};
// Alt with 1-9, 0.
constexpr std::uint8_t kAltDigit[10] = {0x81, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F, 0x80};

std::string Extended(std::uint8_t scan) {
  return std::string(1, '\0') + static_cast<char>(scan);
}

KeyMatch Decided(std::string& pcKey, std::size_t& consumed, std::string key, std::size_t n) {
  pcKey = std::move(key);
  consumed = n;
  return KeyMatch::Complete;
}

// The rest of a CSI sequence that is in no table: read to its final byte and dropped.
KeyMatch SkipCsi(std::string_view bytes, bool timedOut, std::string& pcKey, std::size_t& consumed) {
  // The Linux console's F1-F5 are ESC [ [ and one letter.
  if (bytes.size() >= 3 && bytes[2] == '[') {
    if (bytes.size() >= 4) return Decided(pcKey, consumed, "", 4);
    return timedOut ? Decided(pcKey, consumed, "", 3) : KeyMatch::Partial;
  }
  for (std::size_t i = 2; i < bytes.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(bytes[i]);
    if (c == '$' || (c >= 0x40 && c <= 0x7E)) return Decided(pcKey, consumed, "", i + 1);
    // rxvt ends its shifted keys with '$'; everything else in 0x20-0x3F continues.
    if (c < 0x20 || c > 0x3F || i >= kMaxSequence) return Decided(pcKey, consumed, "", i);
  }
  return timedOut ? Decided(pcKey, consumed, "", bytes.size()) : KeyMatch::Partial;
}

KeyMatch MatchEscape(std::string_view bytes, bool timedOut, std::string& pcKey,
                     std::size_t& consumed) {
  if (bytes.size() == 1) {
    return timedOut ? Decided(pcKey, consumed, "\x1b", 1) : KeyMatch::Partial;
  }
  const std::string_view rest = bytes.substr(1);
  bool prefix = false;
  for (const KeySeq& k : kSequences) {
    if (rest.substr(0, k.seq.size()) == k.seq) {
      return Decided(pcKey, consumed, k.scan != 0 ? Extended(k.scan) : std::string(1, k.plain),
                     k.seq.size() + 1);
    }
    if (k.seq.substr(0, rest.size()) == rest) prefix = true;
  }
  if (prefix && !timedOut) return KeyMatch::Partial;

  const auto c = static_cast<std::uint8_t>(bytes[1]);
  if (c == '[') return SkipCsi(bytes, timedOut, pcKey, consumed);
  if (c == 'O') {
    // ESC O alone is Alt-O; with one more printable byte it is an SS3 key we do not know.
    if (bytes.size() >= 3 && bytes[2] >= 0x20 && bytes[2] <= 0x7E) {
      return Decided(pcKey, consumed, "", 3);
    }
    return Decided(pcKey, consumed, Extended(kAltLetter['O' - 'A']), 2);
  }
  if (c >= 'a' && c <= 'z') return Decided(pcKey, consumed, Extended(kAltLetter[c - 'a']), 2);
  if (c >= 'A' && c <= 'Z') return Decided(pcKey, consumed, Extended(kAltLetter[c - 'A']), 2);
  if (c >= '0' && c <= '9') return Decided(pcKey, consumed, Extended(kAltDigit[c - '0']), 2);
  // Esc followed by Esc or a control key: the Esc stands alone.
  if (c < 0x20) return Decided(pcKey, consumed, "\x1b", 1);
  return Decided(pcKey, consumed, "", 2);  // Alt with a key the PC has no code for
}

}  // namespace

KeyMatch MatchKey(std::string_view bytes, std::int64_t elapsedMs, std::string& pcKey,
                  std::size_t& consumed) {
  pcKey.clear();
  consumed = 0;
  if (bytes.empty()) return KeyMatch::None;
  switch (bytes[0]) {
    case kEsc:
      return MatchEscape(bytes, elapsedMs >= kEscTimeoutMs, pcKey, consumed);
    case '\r':
      // CR LF and CR NUL are one ENTER.
      if (bytes.size() > 1 && (bytes[1] == '\n' || bytes[1] == '\0')) {
        return Decided(pcKey, consumed, "\r", 2);
      }
      return Decided(pcKey, consumed, "\r", 1);
    case '\n':
      return Decided(pcKey, consumed, "\r", 1);
    case 0x7F:
      return Decided(pcKey, consumed, "\b", 1);
    case '\0':
      return Decided(pcKey, consumed, "", 1);  // Ctrl-@ would read as an extended key
    default:
      pcKey.assign(1, bytes[0]);
      consumed = 1;
      return KeyMatch::None;
  }
}

void KeyDecoder::Feed(std::string_view bytes, std::int64_t nowMs) {
  if (buffer_.empty()) {
    chunks_.clear();
    firstByteMs_ = nowMs;
  }
  bytes = bytes.substr(0, kMaxBuffered - std::min(buffer_.size(), kMaxBuffered));
  if (bytes.empty()) return;
  buffer_ += bytes;
  chunks_.push_back(Chunk{buffer_.size(), nowMs});
}

std::string KeyDecoder::Next(std::int64_t nowMs) {
  for (;;) {
    if (buffer_.empty()) {
      chunks_.clear();
      return {};
    }
    if (chunks_.empty() || chunks_.back().end != buffer_.size()) {
      chunks_.assign(1, Chunk{buffer_.size(), firstByteMs_});  // buffer cleared and refilled
    }
    const std::int64_t first = chunks_.front().ms;
    firstByteMs_ = first;

    // The LF (or NUL) of a CR LF whose CR was already handed out.
    if (crTail_ && (buffer_[0] == '\n' || buffer_[0] == '\0') && first - crMs_ <= kEscTimeoutMs) {
      crTail_ = false;
      Drop(1);
      continue;
    }
    crTail_ = false;

    // Only bytes that followed the first one closely can belong to its sequence.
    std::size_t closely = 0;
    for (const Chunk& c : chunks_) {
      if (c.ms - first > kEscTimeoutMs) break;
      closely = c.end;
    }
    std::string key;
    std::size_t consumed = 0;
    const KeyMatch m =
        MatchKey(std::string_view(buffer_).substr(0, closely), nowMs - first, key, consumed);
    if (m == KeyMatch::Partial) return {};
    const bool loneCr = buffer_[0] == '\r' && consumed == 1;
    Drop(consumed);
    if (loneCr && buffer_.empty()) {
      crTail_ = true;
      crMs_ = first;
    }
    if (!key.empty()) return key;
  }
}

void KeyDecoder::Drop(std::size_t n) {
  buffer_.erase(0, n);
  std::size_t keep = 0;
  for (Chunk& c : chunks_) {
    c.end = c.end > n ? c.end - n : 0;
  }
  while (keep < chunks_.size() && chunks_[keep].end == 0) ++keep;
  chunks_.erase(chunks_.begin(), chunks_.begin() + static_cast<std::ptrdiff_t>(keep));
  if (!chunks_.empty()) firstByteMs_ = chunks_.front().ms;
}

}  // namespace ct
