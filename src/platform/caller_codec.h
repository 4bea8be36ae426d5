// The caller's line as the door sees it: telnet taken out of a socket, UTF-8 callers in CP437.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/cp437.h"
#include "platform/platform.h"
#include "platform/telnet_filter.h"

namespace ct {

// What the caller's side speaks besides the door's own CP437 bytes.
struct CallerCoding {
  bool telnet = false;  // the line is a socket: raw telnet may come through
  bool utf8 = false;    // the caller's terminal is UTF-8
};

// A line seen through a coding. Received bytes go through the telnet filter, then from UTF-8
// to CP437; sent bytes from CP437 to UTF-8 (printable ASCII, the escape sequences and the
// controls a terminal acts on unchanged; the other bytes below 0x20 and 0x7F as the glyphs
// CP437 draws for them), then through the telnet escape. No byte is held beyond the one
// InputWaiting has looked at, so a wait on the inner line's descriptor misses nothing.
class CallerCodecLine : public SerialLine {
 public:
  // Starts afresh: no half-received sequence, a peer that has shown nothing yet.
  void Reset(SerialLine* inner, CallerCoding coding);
  SerialLine* inner() const { return inner_; }
  const CallerCoding& coding() const { return coding_; }

  bool Open(int port, LineMode mode, int irq, std::int16_t& status) override;
  void Close() override;
  bool IsOpen() const override;
  bool Send(std::string_view bytes) override;
  int ReadByte() override;
  bool InputWaiting() override;
  void PurgeInput() override;
  bool CarrierLost() override;

 private:
  // The byte a received byte gives the door, or -1.
  int Decode(std::uint8_t raw);
  // The next byte for the door from what the inner line already has, or -1.
  int Pull();

  SerialLine* inner_ = nullptr;
  CallerCoding coding_;
  TelnetFilter telnet_;
  Utf8ToCp437 utf8_;
  int looked_ = -1;  // the byte InputWaiting found, not yet read
};

// The line the door's port operations use: the platform's line itself when the coding is
// plain CP437 without telnet, else codec around it. The codec starts afresh when the line it
// wraps or the coding changes. (The port layer's codec is the session's, so a new run's
// reset starts it afresh too.)
SerialLine& CodedCallerLine(CallerCodecLine& codec, SerialLine& line, CallerCoding coding);

}  // namespace ct
