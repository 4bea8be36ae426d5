// SPDX-License-Identifier: MIT
// The caller's cursor and function keys: the escape sequences of the key decoder's table,
// taken out of the caller's bytes whole so that none of their bytes types text.
#pragma once

#include <cstdint>
#include <string>

namespace ct {

class CallerEscapes {
 public:
  // A lone Esc that waited this long for the rest of a sequence was the Esc key: what comes
  // after it counts by itself. Longer than the local terminal's wait, since a caller's
  // bytes may be taken one at a time between the door's other work.
  static constexpr std::int64_t kSequenceGapMs = 500;

  // One byte of the caller's (nowMs: a monotonic clock). The byte to take as the caller's
  // key, or -1 when it belongs to a sequence. A known sequence and any other that the
  // decoder reads to its end are swallowed whole, one longer than the decoder reads too (a
  // late, long terminal reply) as long as its bytes keep within the gap of its Esc; the
  // keypad's Enter is the Enter key.
  int Take(unsigned char byte, std::int64_t nowMs);
  bool Pending() const { return !pending_.empty() || skipping_; }
  void Clear() {
    pending_.clear();
    skipping_ = false;
  }

 private:
  // A byte of a sequence too long for the decoder: -1 while it lasts, else the byte as the
  // caller's key.
  int Skip(unsigned char byte, std::int64_t nowMs);

  std::string pending_;  // starts with Esc when not empty
  std::int64_t sinceMs_ = 0;
  bool skipping_ = false;  // in the rest of a control sequence too long to match
};

}  // namespace ct
