// The caller's escape sequences, decided by the same table as the sysop's keys.
#include "platform/caller_escapes.h"

#include <string_view>

#include "platform/key_decoder.h"

namespace ct {

namespace {

constexpr unsigned char kEsc = 0x1B;

}  // namespace

int CallerEscapes::Take(unsigned char byte, std::int64_t nowMs) {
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
  pending_.clear();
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
