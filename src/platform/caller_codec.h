// SPDX-License-Identifier: MIT
// The caller's line as the door sees it: telnet taken out of a socket, UTF-8 callers in CP437.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/caller_input.h"
#include "platform/platform.h"

namespace ct {

// A line seen through the caller input's coding; it holds no state of its own, so it is made
// where it is used. Received bytes go through the input's decoding (telnet, then UTF-8 to
// CP437); sent bytes from CP437 to UTF-8 (printable ASCII, the escape sequences and the
// controls a terminal acts on unchanged; the other bytes below 0x20 and 0x7F as the glyphs
// CP437 draws for them), then through the telnet escape. No byte is held beyond the one
// InputWaiting has looked at, so a wait on the inner line's descriptor misses nothing. With
// plain CP437 and no telnet every call is the inner line's own.
class CallerCodecLine : public SerialLine {
 public:
  // input starts afresh when inner or its coding is not the one it last read.
  CallerCodecLine(CallerInput& input, SerialLine& inner, CallerCoding coding);
  SerialLine& inner() const { return inner_; }

  bool Open(int port, LineMode mode, int irq, std::int16_t& status) override;
  void Close() override;
  bool IsOpen() const override;
  bool Send(std::string_view bytes) override;
  int ReadByte() override;
  bool InputWaiting() override;
  void PurgeInput() override;
  bool CarrierLost() override;

 private:
  // The next byte for the door from what the inner line already has, or -1.
  int Pull();

  CallerInput& input_;
  SerialLine& inner_;
};

}  // namespace ct
