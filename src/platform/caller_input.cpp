// SPDX-License-Identifier: MIT
// The caller input pipeline: its stages in order, and its one reset.
#include "platform/caller_input.h"

namespace ct {

namespace {

constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kDelete = 127;

}  // namespace

void CallerInput::Reset(CallerCoding coding) {
  *this = CallerInput{};
  coding_ = coding;
}

void CallerInput::Use(const SerialLine* line, CallerCoding coding) {
  if (line == line_ && coding == coding_) return;
  Reset(coding);
  line_ = line;
}

bool CallerInput::Fresh() const {
  return line_ == nullptr && coding_ == CallerCoding{} && !PeerSpeaksTelnet() && !utf8_.Pending() &&
         !escapes_.Pending() && !crSeen_ && looked < 0;
}

int CallerInput::Decode(std::uint8_t raw) {
  int b = raw;
  if (coding_.telnet) b = telnet_.Input(raw);
  if (b < 0 || !coding_.utf8) return b;
  return utf8_.Take(static_cast<std::uint8_t>(b));
}

int CallerInput::Key(std::uint8_t byte, std::int64_t nowMs) {
  if (byte == 0) return -1;  // a NUL (of CR NUL) is no key, and leaves a CR pending
  const int b = escapes_.Take(byte, nowMs);
  if (b <= 0) return -1;
  const bool afterCr = crSeen_;
  crSeen_ = b == kEnter;
  if (afterCr && b == kLineFeed) return -1;
  // Most terminals today send DEL for their Backspace key; as a typed character it would
  // only leave a glyph the caller could never rub out.
  if (b == kDelete) return kBackspace;
  return b;
}

void CallerInput::Discard(std::uint8_t raw) {
  if (coding_.telnet) telnet_.Input(raw);
}

void CallerInput::Purged(bool cutShort) {
  looked = -1;
  if (cutShort) telnet_.ResetInput();
  utf8_.Reset();
}

}  // namespace ct
