// SPDX-License-Identifier: MIT
// Fuzz target: the caller input pipeline (telnet, UTF-8, escape sequences, CR pairs) given any
// bytes from the caller's line, read whole and in pieces with looks between them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/caller_codec.h"
#include "platform/caller_input.h"
#include "support/fake_platform.h"

namespace {

// The keys of bytes fed one by one at nowMs.
std::string Fed(ct::CallerCoding coding, std::string_view bytes, std::int64_t nowMs) {
  ct::CallerInput input;
  input.Reset(coding);
  std::string keys;
  for (const char c : bytes) {
    const int key = input.Feed(static_cast<std::uint8_t>(c), nowMs);
    if (key >= 0) keys += static_cast<char>(key);
  }
  return keys;
}

// The keys of bytes arriving on a line in pieces, each piece looked at and read as the door's
// waits and reads do. A purge before the piece at `purgeAt` when it is set.
std::string Read(ct::CallerCoding coding, std::string_view bytes, std::size_t pieceSize,
                 std::int64_t gapMs, std::size_t purgeAt) {
  ct::test::FakeLine line;
  ct::CallerInput input;
  ct::CallerCodecLine codec(input, line, coding);
  std::int16_t status = 0;
  codec.Open(1, ct::LineMode::Fossil, 0, status);
  std::string keys;
  std::int64_t now = 1000;
  for (std::size_t at = 0, piece = 0; at < bytes.size(); at += pieceSize, ++piece) {
    line.pending += bytes.substr(at, pieceSize);
    if (piece == purgeAt) codec.PurgeInput();
    for (std::size_t guard = 0; codec.InputWaiting(); ++guard) {
      const int b = codec.ReadByte();
      if (b < 0) ct::fuzz::Finding("caller input: a look found a byte the read did not give");
      const int key = input.Key(static_cast<std::uint8_t>(b), now);
      if (key >= 0) keys += static_cast<char>(key);
      if (guard > bytes.size()) ct::fuzz::Finding("caller input: bytes without end");
    }
    now += gapMs;
  }
  return keys;
}

void CheckKeys(const std::string& keys) {
  for (const char c : keys) {
    const auto k = static_cast<std::uint8_t>(c);
    // No Esc gets through as a key (it starts a sequence, or was alone and is dropped), no
    // NUL and no DEL (made Backspace).
    if (k == 0x1B || k == 0 || k == 0x7F) {
      ct::fuzz::Finding("caller input: the key " + std::to_string(k) + " reached the door");
    }
  }
}

}  // namespace

// The input: one byte of settings (bits 0-1: telnet and UTF-8; bits 2-4: the piece size
// 1-8; bit 5: the pieces come a whole sequence gap apart; bits 6-7: which piece is purged
// before it is read, none for 0), then the caller's bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t settings = data[0];
  const std::string_view bytes = ct::fuzz::AsText(data + 1, size - 1);
  const ct::CallerCoding coding{(settings & 1) != 0, (settings & 2) != 0};
  const std::size_t pieceSize = ((settings >> 2) & 7U) + 1;
  const bool gaps = (settings & 0x20) != 0;
  const std::size_t purgeAt = (settings >> 6) == 0 ? static_cast<std::size_t>(-1) : settings >> 6;

  const std::string whole = Fed(coding, bytes, 1000);
  CheckKeys(whole);
  // Pieces that follow each other within the gap give what the bytes give at once.
  const std::string pieces = Read(coding, bytes, pieceSize, 1, static_cast<std::size_t>(-1));
  if (pieces != whole) {
    ct::fuzz::Finding("caller input: read in pieces of " + std::to_string(pieceSize) +
                      " the keys differ from the bytes fed whole");
  }
  if (gaps || purgeAt != static_cast<std::size_t>(-1)) {
    CheckKeys(
        Read(coding, bytes, pieceSize, gaps ? ct::CallerEscapes::kSequenceGapMs : 1, purgeAt));
  }
  // Whatever was half received, one reset forgets it.
  ct::CallerInput input;
  input.Reset(coding);
  for (const char c : bytes) (void)input.Feed(static_cast<std::uint8_t>(c), 1000);
  input.Reset();
  if (!input.Fresh()) ct::fuzz::Finding("caller input: a reset left state behind");
  return 0;
}
