// SPDX-License-Identifier: MIT
// The telnet input state machine as a table of state by byte class, and the output escape.
#include "platform/telnet_filter.h"

namespace ct {

namespace {

enum class State : std::uint8_t { Data, AfterCr, Iac, Option, Sub, SubIac };

constexpr std::uint8_t kIac = 255;
// A subnegotiation longer than this is no telnet (a window size is 9 bytes, a terminal type a
// few dozen): the filter goes back to data rather than swallow the caller's typing for ever.
constexpr int kMostSubBytes = 1024;

enum class ByteClass : std::uint8_t {
  Other,
  Nul,
  Lf,
  Cr,
  Se,         // 240
  Command,    // 241-249: NOP, data mark, break, interrupt, AO, AYT, EC, EL, GA
  Sb,         // 250
  Negotiate,  // 251-254: WILL, WONT, DO, DONT
  Iac,        // 255
};
constexpr int kClasses = 9;
constexpr int kStates = 6;

constexpr ByteClass ClassOf(std::uint8_t b) {
  switch (b) {
    case 0:
      return ByteClass::Nul;
    case '\n':
      return ByteClass::Lf;
    case '\r':
      return ByteClass::Cr;
    case 240:
      return ByteClass::Se;
    case 250:
      return ByteClass::Sb;
    case kIac:
      return ByteClass::Iac;
    default:
      if (b >= 241 && b <= 249) return ByteClass::Command;
      if (b >= 251) return ByteClass::Negotiate;
      return ByteClass::Other;
  }
}

enum class Action : std::uint8_t {
  Emit,     // the byte is data
  Drop,     // part of something already seen
  Command,  // the byte after IAC that makes it a command
  Escaped,  // IAC IAC: the data byte 255
  SubByte,  // inside a subnegotiation
  Again,    // IAC inside a subnegotiation that is no SE or IAC: a command of its own
};

struct Step {
  Action action;
  State next;
};

constexpr Step E(State next) {
  return {Action::Emit, next};
}
constexpr Step D(State next) {
  return {Action::Drop, next};
}
constexpr Step C(State next) {
  return {Action::Command, next};
}
constexpr Step kEscaped = {Action::Escaped, State::Data};
constexpr Step kInSub = {Action::SubByte, State::Sub};
constexpr Step kAgain = {Action::Again, State::Iac};

// [state][byte class], columns in ByteClass order:
//   Other, Nul, Lf, Cr, Se, Command, Sb, Negotiate, Iac
constexpr Step kTable[kStates][kClasses] = {
    /* Data */
    {E(State::Data), E(State::Data), E(State::Data), E(State::AfterCr), E(State::Data),
     E(State::Data), E(State::Data), E(State::Data), D(State::Iac)},
    /* AfterCr: the NUL or LF of a telnet end of line belongs to the CR */
    {E(State::Data), D(State::Data), D(State::Data), E(State::AfterCr), E(State::Data),
     E(State::Data), E(State::Data), E(State::Data), D(State::Iac)},
    /* Iac: a byte below 240 makes no command; it is data after a stray IAC */
    {E(State::Data), E(State::Data), E(State::Data), E(State::AfterCr), C(State::Data),
     C(State::Data), C(State::Sub), C(State::Option), kEscaped},
    /* Option: the option code of WILL/WONT/DO/DONT */
    {D(State::Data), D(State::Data), D(State::Data), D(State::Data), D(State::Data), D(State::Data),
     D(State::Data), D(State::Data), D(State::Data)},
    /* Sub */
    {kInSub, kInSub, kInSub, kInSub, kInSub, kInSub, kInSub, kInSub, D(State::SubIac)},
    /* SubIac: SE ends it, IAC is an escaped 255 inside it */
    {kAgain, kAgain, kAgain, kAgain, D(State::Data), kAgain, kAgain, kAgain, kInSub},
};

}  // namespace

int TelnetFilter::Input(std::uint8_t byte) {
  for (;;) {
    const Step step = kTable[state_][static_cast<int>(ClassOf(byte))];
    state_ = static_cast<std::uint8_t>(step.next);
    switch (step.action) {
      case Action::Emit:
        return byte;
      case Action::Drop:
        return -1;
      case Action::Command:
        peerSpeaksTelnet_ = true;
        if (step.next == State::Sub) subLength_ = 0;
        return -1;
      case Action::Escaped:
        return kIac;
      case Action::SubByte:
        if (++subLength_ > kMostSubBytes) state_ = static_cast<std::uint8_t>(State::Data);
        return -1;
      case Action::Again:
        continue;  // the byte once more, as the byte after an IAC
    }
    return -1;
  }
}

std::string TelnetFilter::Input(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const int b = Input(static_cast<std::uint8_t>(c));
    if (b >= 0) out += static_cast<char>(b);
  }
  return out;
}

std::string TelnetFilter::Output(std::string_view bytes) const {
  if (!peerSpeaksTelnet_ || bytes.find(static_cast<char>(kIac)) == std::string_view::npos) {
    return std::string(bytes);
  }
  std::string out;
  out.reserve(bytes.size() + 8);
  for (const char c : bytes) {
    out += c;
    if (static_cast<std::uint8_t>(c) == kIac) out += c;
  }
  return out;
}

void TelnetFilter::ResetInput() {
  state_ = static_cast<std::uint8_t>(State::Data);
  subLength_ = 0;
}

}  // namespace ct
