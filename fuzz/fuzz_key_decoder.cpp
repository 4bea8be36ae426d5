// SPDX-License-Identifier: MIT
// Fuzz target: the key decoder given any terminal bytes, arriving in pieces at any times.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/key_decoder.h"

namespace {

[[noreturn]] void Broken(const char* what, const std::string& key) {
  ct::fuzz::Finding(std::string("key decoder: ") + what + " (key of " + std::to_string(key.size()) +
                    " bytes)");
}

// Takes every key that is complete now; each is one character or NUL and a scan code.
void Drain(ct::KeyDecoder& decoder, std::int64_t now, std::size_t bound) {
  for (std::size_t i = 0;; ++i) {
    const std::string key = decoder.Next(now);
    if (key.empty()) return;
    if (key.size() > 2 || (key.size() == 2 && key[0] != '\0')) Broken("not a PC key", key);
    if (i > bound) Broken("keys without end", key);
  }
}

}  // namespace

// The input: pieces of one byte (low 7 bits: length; high bit: a pause of 60 ms before it)
// and one byte of gap in milliseconds, then that many bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = ct::fuzz::AsText(data, size);
  ct::KeyDecoder decoder;
  std::int64_t now = 1000;
  std::size_t pos = 0;
  while (pos + 2 <= input.size()) {
    const auto head = static_cast<std::uint8_t>(input[pos]);
    now += static_cast<std::uint8_t>(input[pos + 1]) + ((head & 0x80) != 0 ? 60 : 0);
    pos += 2;
    const std::string_view piece = input.substr(pos, head & 0x7F);
    pos += piece.size();
    decoder.Feed(piece, now);
    Drain(decoder, now, input.size() + 4);
  }
  decoder.Feed(input.substr(pos), now);
  Drain(decoder, now, input.size() + 4);
  // Long after the last byte nothing is left half-decoded.
  now += 10 * ct::kEscTimeoutMs;
  Drain(decoder, now, input.size() + 4);
  if (decoder.Pending()) Broken("bytes left pending after the Esc timeout", "");
  return 0;
}
