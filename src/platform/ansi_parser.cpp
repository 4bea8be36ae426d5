// SPDX-License-Identifier: MIT
// The ANSI byte interpreter: states and byte ranges in one table, expanded at compile time.
#include "platform/ansi_parser.h"

#include <algorithm>

namespace ct {

namespace {

enum State : std::uint8_t { kGround, kEscape, kCsiEntry, kCsiParam, kCsiIgnore, kStates };

enum class Op : std::uint8_t {
  Drop,         // nothing to do for this byte
  Print,        // show the byte
  Execute,      // a control the screen acts on
  StartEscape,  // ESC: forget any sequence in progress
  StartCsi,     // ESC [
  Digit,        // a parameter digit
  Separator,    // ';'
  Marker,       // a private marker right after ESC [
  CsiDispatch,  // the final byte of ESC [ ...
  EscDispatch,  // the byte after ESC
  Abort,        // the sequence is broken: drop it and read the byte afresh
};

struct Range {
  State state;
  std::uint8_t lo, hi;
  Op op;
  State next;
};

// Later rows override earlier ones, so each state starts with its catch-all.
constexpr Range kRanges[] = {
    {kGround, 0x00, 0xFF, Op::Print, kGround},
    {kGround, 0x07, 0x0A, Op::Execute, kGround},  // BEL BS TAB LF
    {kGround, 0x0D, 0x0D, Op::Execute, kGround},  // CR
    {kGround, 0x1B, 0x1B, Op::StartEscape, kEscape},

    {kEscape, 0x00, 0xFF, Op::Abort, kGround},
    {kEscape, 0x20, 0x7E, Op::Drop, kGround},  // sequences the driver does not know
    {kEscape, '7', '8', Op::EscDispatch, kGround},
    {kEscape, '[', '[', Op::StartCsi, kCsiEntry},
    {kEscape, 0x1B, 0x1B, Op::StartEscape, kEscape},

    {kCsiEntry, 0x00, 0xFF, Op::Abort, kGround},
    {kCsiEntry, 0x20, 0x2F, Op::Drop, kCsiIgnore},  // intermediates: not the driver's
    {kCsiEntry, '0', '9', Op::Digit, kCsiParam},
    {kCsiEntry, ':', ':', Op::Drop, kCsiIgnore},
    {kCsiEntry, ';', ';', Op::Separator, kCsiParam},
    {kCsiEntry, '<', '?', Op::Marker, kCsiParam},
    {kCsiEntry, 0x40, 0x7E, Op::CsiDispatch, kGround},
    {kCsiEntry, 0x7F, 0x7F, Op::Drop, kCsiEntry},
    {kCsiEntry, 0x1B, 0x1B, Op::StartEscape, kEscape},

    {kCsiParam, 0x00, 0xFF, Op::Abort, kGround},
    {kCsiParam, 0x20, 0x2F, Op::Drop, kCsiIgnore},
    {kCsiParam, '0', '9', Op::Digit, kCsiParam},
    {kCsiParam, ':', ':', Op::Drop, kCsiIgnore},
    {kCsiParam, ';', ';', Op::Separator, kCsiParam},
    {kCsiParam, '<', '?', Op::Drop, kCsiIgnore},  // a marker after parameters is malformed
    {kCsiParam, 0x40, 0x7E, Op::CsiDispatch, kGround},
    {kCsiParam, 0x7F, 0x7F, Op::Drop, kCsiParam},
    {kCsiParam, 0x1B, 0x1B, Op::StartEscape, kEscape},

    {kCsiIgnore, 0x00, 0xFF, Op::Abort, kGround},
    {kCsiIgnore, 0x20, 0x3F, Op::Drop, kCsiIgnore},
    {kCsiIgnore, 0x40, 0x7E, Op::Drop, kGround},
    {kCsiIgnore, 0x7F, 0x7F, Op::Drop, kCsiIgnore},
    {kCsiIgnore, 0x1B, 0x1B, Op::StartEscape, kEscape},
};

struct Entry {
  Op op = Op::Drop;
  State next = kGround;
};

using Table = std::array<std::array<Entry, 256>, kStates>;

constexpr Table Expand() {
  Table table{};
  for (const Range& r : kRanges) {
    for (std::size_t b = r.lo; b <= r.hi; ++b) table[r.state][b] = Entry{r.op, r.next};
  }
  return table;
}

constexpr Table kTable = Expand();

}  // namespace

void AnsiParser::Reset() {
  state_ = kGround;
  index_ = -1;
  action_ = AnsiAction{};
}

// Parameters past the last slot are read and forgotten.
void AnsiParser::BeginParam(int index) {
  index_ = std::min(index, AnsiAction::kMaxParams);
  if (index_ < AnsiAction::kMaxParams) {
    action_.params[static_cast<std::size_t>(index_)] = -1;
    action_.count = index_ + 1;
  }
}

const AnsiAction& AnsiParser::Step(std::uint8_t byte) {
  Entry e = kTable[state_][byte];
  if (e.op == Op::Abort) e = kTable[kGround][byte];
  state_ = e.next;
  action_.kind = AnsiActionKind::None;
  action_.byte = byte;
  switch (e.op) {
    case Op::Drop:
    case Op::Abort:
      break;
    case Op::Print:
      action_.kind = AnsiActionKind::Print;
      break;
    case Op::Execute:
      action_.kind = AnsiActionKind::Control;
      break;
    case Op::StartEscape:
    case Op::StartCsi:
      index_ = -1;
      action_.marker = 0;
      action_.count = 0;
      break;
    case Op::Marker:
      action_.marker = byte;
      break;
    case Op::Separator:
      if (index_ < 0) BeginParam(0);  // ";5" has an empty first parameter
      BeginParam(index_ + 1);
      break;
    case Op::Digit:
      if (index_ < 0) BeginParam(0);
      if (index_ < AnsiAction::kMaxParams) {
        int& p = action_.params[static_cast<std::size_t>(index_)];
        p = std::min((p < 0 ? 0 : p) * 10 + (byte - '0'), AnsiAction::kMaxValue);
      }
      break;
    case Op::CsiDispatch:
      action_.kind = AnsiActionKind::Csi;
      break;
    case Op::EscDispatch:
      action_.kind = AnsiActionKind::Esc;
      break;
  }
  return action_;
}

}  // namespace ct
