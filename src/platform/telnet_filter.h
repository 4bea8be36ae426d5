// SPDX-License-Identifier: MIT
// Telnet on a caller's socket: commands taken out of what the caller sends, 255 escaped going out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ct {

// Reads the caller's bytes one at a time, so that a command split across reads is still
// recognised: IAC IAC is the data byte 255; IAC WILL/WONT/DO/DONT x, the other two-byte
// commands and IAC SB ... IAC SE are consumed; CR NUL and CR LF are one CR.
class TelnetFilter {
 public:
  // The data byte this received byte gives, or -1 when it gives none.
  int Input(std::uint8_t byte);
  // Convenience for whole pieces: the data bytes they give.
  std::string Input(std::string_view bytes);
  // The door's bytes as they go out: 255 doubled once the peer has shown it speaks telnet
  // (a raw peer would see the doubled byte as two).
  std::string Output(std::string_view bytes) const;

  // True once the peer has sent a telnet command.
  bool PeerSpeaksTelnet() const { return peerSpeaksTelnet_; }
  // Forgets a half-received command, not what the peer has shown.
  void ResetInput();

 private:
  std::uint8_t state_ = 0;  // the input state machine's state (data)
  bool peerSpeaksTelnet_ = false;
  int subLength_ = 0;
};

}  // namespace ct
