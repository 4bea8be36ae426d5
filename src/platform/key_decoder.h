// SPDX-License-Identifier: MIT
// Turns the bytes a terminal sends for its keys into the PC key strings the door expects.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ct {

enum class KeyMatch { Complete, Partial, None };

// Looks at the start of bytes. Complete: pcKey is the key and consumed its length.
// Partial: bytes may still become a longer key. None: the first byte is a key by itself.
// A Complete match with an empty pcKey is bytes to drop (an unknown sequence, a NUL).
// elapsedMs is the time since the first of these bytes arrived: once it reaches
// kEscTimeoutMs a lone Esc is the Esc key, ESC O is Alt-O, and a longer unfinished
// sequence is dropped rather than typed.
inline constexpr std::int64_t kEscTimeoutMs = 50;
KeyMatch MatchKey(std::string_view bytes, std::int64_t elapsedMs, std::string& pcKey,
                  std::size_t& consumed);

// A buffer of raw terminal bytes handing out one decoded key at a time.
class KeyDecoder {
 public:
  void Feed(std::string_view bytes, std::int64_t nowMs);
  // The next decoded PC key, or "" when none is complete yet.
  std::string Next(std::int64_t nowMs);
  bool Pending() const { return !buffer_.empty(); }
  void Clear() { buffer_.clear(); }

 private:
  void Drop(std::size_t n);
  // When each part of buffer_ arrived: bytes that came too long after an Esc are not
  // part of its sequence.
  struct Chunk {
    std::size_t end;
    std::int64_t ms;
  };
  std::string buffer_;
  std::int64_t firstByteMs_ = 0;
  std::vector<Chunk> chunks_;
  bool crTail_ = false;  // the last key was a CR that may still be followed by its LF
  std::int64_t crMs_ = 0;
};

}  // namespace ct
