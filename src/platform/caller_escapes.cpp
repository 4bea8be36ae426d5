// SPDX-License-Identifier: MIT
// The caller's escape sequences, decided by the same table as the sysop's keys.
#include "platform/caller_escapes.h"

#include <string_view>

#include "platform/key_decoder.h"

namespace ct {

namespace {

constexpr unsigned char kEsc = 0x1B;

// The bytes that carry a control sequence on to its final byte: parameters and
// intermediates.
constexpr bool Continues(unsigned char b) {
  return b >= 0x20 && b <= 0x3F;
}
constexpr bool Ends(unsigned char b) {
  return b == '$' || (b >= 0x40 && b <= 0x7E);
}

}  // namespace

int CallerEscapes::Skip(unsigned char byte, std::int64_t nowMs) {
  skipping_ = false;
  // Past the gap the sequence is over, whatever came of it: the byte counts by itself.
  if (nowMs - sinceMs_ >= kSequenceGapMs || nowMs < sinceMs_) return Take(byte, nowMs);
  if (Ends(byte)) return -1;
  if (Continues(byte)) {
    skipping_ = true;
    return -1;
  }
  return Take(byte, nowMs);  // cut short, as by Enter
}

int CallerEscapes::Take(unsigned char byte, std::int64_t nowMs) {
  if (skipping_) return Skip(byte, nowMs);
  // An Esc left too long, or from before the clock went back (a new visit), is over.
  if (!pending_.empty() && (nowMs - sinceMs_ >= kSequenceGapMs || nowMs < sinceMs_)) {
    pending_.clear();
  }
  if (pending_.empty()) {
    if (byte != kEsc) return byte;
    pending_.assign(1, static_cast<char>(kEsc));
    sinceMs_ = nowMs;
    return -1;
  }
  pending_ += static_cast<char>(byte);
  std::string key;
  std::size_t consumed = 0;
  // Never timed out here: the bytes so far are all there is, and the gap above decides.
  const KeyMatch m = MatchKey(pending_, 0, key, consumed);
  if (m == KeyMatch::Partial) return -1;
  const std::string rest = pending_.substr(consumed);
  // The decoder gave up on a control sequence for its length, not at its end: the rest of
  // it is skipped too.
  const bool tooLong = rest.size() == 1 && pending_.size() > 2 && pending_[1] == '[' &&
                       Continues(static_cast<unsigned char>(rest[0]));
  pending_.clear();
  if (tooLong) {
    skipping_ = true;
    return -1;
  }
  // The keypad's Enter in application mode is the one sequence that stands for a key the
  // caller may give.
  if (rest.empty()) return key == "\r" ? '\r' : -1;
  // The Esc stood alone (an Esc or a control key followed it) or a sequence ended before
  // this byte: what is left counts by itself, and may start a sequence of its own.
  int last = -1;
  for (const char c : rest) last = Take(static_cast<unsigned char>(c), nowMs);
  return last;
}

}  // namespace ct
