// The caller codec: a decorator of the caller's line.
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

void CallerCodecLine::Reset(SerialLine* inner, CallerCoding coding) {
  inner_ = inner;
  coding_ = coding;
  telnet_ = TelnetFilter{};
  utf8_.Reset();
  looked_ = -1;
}

bool CallerCodecLine::Open(int port, LineMode mode, int irq, std::int16_t& status) {
  looked_ = -1;
  // A reopen keeps the stream: what the peer has shown stays known.
  return inner_->Open(port, mode, irq, status);
}

void CallerCodecLine::Close() {
  looked_ = -1;
  inner_->Close();
}

bool CallerCodecLine::IsOpen() const {
  return inner_ != nullptr && inner_->IsOpen();
}

bool CallerCodecLine::CarrierLost() {
  return inner_->CarrierLost();
}

bool CallerCodecLine::Send(std::string_view bytes) {
  std::string coded;
  if (coding_.utf8) {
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
  if (coding_.telnet && telnet_.PeerSpeaksTelnet()) return inner_->Send(telnet_.Output(bytes));
  return inner_->Send(bytes);
}

int CallerCodecLine::Decode(std::uint8_t raw) {
  int b = raw;
  if (coding_.telnet) b = telnet_.Input(raw);
  if (b < 0 || !coding_.utf8) return b;
  const char in = static_cast<char>(b);
  const std::string out = utf8_.Feed(std::string_view(&in, 1));
  return out.empty() ? -1 : static_cast<std::uint8_t>(out[0]);
}

int CallerCodecLine::Pull() {
  for (int i = 0; i < kMostBytesPerCall; ++i) {
    const int raw = inner_->ReadByte();
    if (raw < 0) return -1;
    const int b = Decode(static_cast<std::uint8_t>(raw));
    if (b >= 0) return b;
  }
  return -1;
}

int CallerCodecLine::ReadByte() {
  if (looked_ >= 0) {
    const int b = looked_;
    looked_ = -1;
    return b;
  }
  return Pull();
}

bool CallerCodecLine::InputWaiting() {
  if (looked_ >= 0) return true;
  if (!inner_->InputWaiting()) return false;
  looked_ = Pull();
  return looked_ >= 0;
}

void CallerCodecLine::PurgeInput() {
  looked_ = -1;
  if (coding_.telnet) {
    // Through the filter, so that a command whose rest is still to come is not typed in
    // afterwards.
    int i = 0;
    for (; i < kMostPurgedBytes; ++i) {
      const int raw = inner_->ReadByte();
      if (raw < 0) break;
      telnet_.Input(static_cast<std::uint8_t>(raw));
    }
    // Cut short by the bound: the inner purge drops bytes the filter never sees.
    if (i == kMostPurgedBytes) telnet_.ResetInput();
  }
  inner_->PurgeInput();
  utf8_.Reset();
}

SerialLine& CodedCallerLine(CallerCodecLine& codec, SerialLine& line, CallerCoding coding) {
  if (!coding.telnet && !coding.utf8) return line;
  if (codec.inner() != &line || codec.coding().telnet != coding.telnet ||
      codec.coding().utf8 != coding.utf8) {
    codec.Reset(&line, coding);
  }
  return codec;
}

}  // namespace ct
