// SPDX-License-Identifier: MIT
// The caller codec: a decorator of the caller's line over the caller input's state.
#include "platform/caller_codec.h"

#include <string>

namespace ct {

namespace {

// One call handles at most this many received bytes, so that a flood of telnet commands or of
// bytes without a CP437 form cannot keep the door inside a read.
constexpr int kMostBytesPerCall = 4096;
// A purge filters at most this much (what the inner line's own purge would discard), so the
// telnet state stays in step with the stream.
constexpr int kMostPurgedBytes = 64 * 4096;

// The bytes of the control range a terminal acts on, as the door means them: bell,
// backspace, tab, line feed, form feed, carriage return and the escape that starts a
// sequence (whose other bytes are printable ASCII). Every other byte below 0x20, and 0x7F,
// is a CP437 glyph the door draws as text (the machine's pointer is 0x10), which a UTF-8
// terminal would take as a control and skip, shifting the rest of the row.
constexpr bool ActsAsControl(std::uint8_t b) {
  return b == 0x07 || b == 0x08 || b == 0x09 || b == 0x0A || b == 0x0C || b == 0x0D || b == 0x1B;
}

}  // namespace

CallerCodecLine::CallerCodecLine(CallerInput& input, SerialLine& inner, CallerCoding coding)
    : input_(input), inner_(inner) {
  input_.Use(&inner, coding);
}

bool CallerCodecLine::Open(int port, LineMode mode, int irq, std::int16_t& status) {
  input_.looked = -1;
  // A reopen keeps the stream: what the peer has shown stays known.
  return inner_.Open(port, mode, irq, status);
}

void CallerCodecLine::Close() {
  input_.looked = -1;
  inner_.Close();
}

bool CallerCodecLine::IsOpen() const {
  return inner_.IsOpen();
}

bool CallerCodecLine::CarrierLost() {
  return inner_.CarrierLost();
}

bool CallerCodecLine::Send(std::string_view bytes) {
  const CallerCoding& coding = input_.coding();
  std::string coded;
  if (coding.utf8) {
    coded.reserve(bytes.size() + bytes.size() / 2);
    for (const char c : bytes) {
      const auto b = static_cast<std::uint8_t>(c);
      // Controls and escape sequences must stay what they are, not become their glyphs.
      if ((b >= 0x20 && b < 0x7F) || ActsAsControl(b)) {
        coded += c;
      } else {
        AppendCp437AsUtf8(coded, b);
      }
    }
    bytes = coded;
  }
  if (coding.telnet && input_.PeerSpeaksTelnet()) {
    return inner_.Send(input_.telnet().Output(bytes));
  }
  return inner_.Send(bytes);
}

int CallerCodecLine::Pull() {
  for (int i = 0; i < kMostBytesPerCall; ++i) {
    const int raw = inner_.ReadByte();
    if (raw < 0) return -1;
    const int b = input_.Decode(static_cast<std::uint8_t>(raw));
    if (b >= 0) return b;
  }
  return -1;
}

int CallerCodecLine::ReadByte() {
  if (input_.Plain()) return inner_.ReadByte();
  if (input_.looked >= 0) {
    const int b = input_.looked;
    input_.looked = -1;
    return b;
  }
  return Pull();
}

bool CallerCodecLine::InputWaiting() {
  if (input_.Plain()) return inner_.InputWaiting();
  if (input_.looked >= 0) return true;
  if (!inner_.InputWaiting()) return false;
  input_.looked = Pull();
  return input_.looked >= 0;
}

void CallerCodecLine::PurgeInput() {
  if (input_.Plain()) {
    inner_.PurgeInput();
    return;
  }
  bool cutShort = false;
  if (input_.coding().telnet) {
    // Through the filter, so that a command whose rest is still to come is not typed in
    // afterwards.
    int i = 0;
    for (; i < kMostPurgedBytes; ++i) {
      const int raw = inner_.ReadByte();
      if (raw < 0) break;
      input_.Discard(static_cast<std::uint8_t>(raw));
    }
    // Cut short by the bound: the inner purge drops bytes the filter never sees.
    cutShort = i == kMostPurgedBytes;
  }
  inner_.PurgeInput();
  input_.Purged(cutShort);
}

}  // namespace ct
