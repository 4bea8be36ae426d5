// Turns the bytes a terminal sends for its keys into the PC key strings the door expects.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ct {

enum class KeyMatch { Complete, Partial, None };

// Looks at the start of bytes. Complete: pcKey is the key and consumed its length.
// Partial: bytes may still become a longer key. None: the first byte is a key by itself.
// elapsedMs is the time since the first of these bytes arrived: a lone Esc or a
// partial sequence older than kEscTimeoutMs is decided (Esc, then the rest as keys).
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
  std::string buffer_;
  std::int64_t firstByteMs_ = 0;
};

}  // namespace ct
