// Line tables of the text drop files: which line holds which session field, read and written.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/fault.h"
#include "bbs/door_session.h"
#include "bbs/drop_lines.h"

namespace ct {

// A fault a parse met: the trap's code and the reader's place.
struct DropFault {
  int code = 0;
  int place = 0;
  std::string what;
};

// What a parse gives: the fields it filled and, when it stopped at a bad value, the fault.
// On a fault the fields hold what the parse had filled before it, as start-up left the
// session when the readers filled it in place.
struct ParsedDrop {
  DoorSession fields;
  std::optional<DropFault> fault;
};

// What a parse needs from outside the file: the clock when the file has no logon time, and
// the name the file was found under (DORINFOx.DEF takes its node from it).
struct DropContext {
  std::string clockHhMm;  // the time of day as hh:mm
  int minuteOfDay = 0;    // hours * 60 + minutes of the same time
  std::string dateText;   // today as mm-dd-yyyy
  std::string path;       // the drop file's path as the configuration names it
};

namespace drop {

// Runs fill on a copy of start; a fault it raises is returned with the fields filled so far.
template <typename Fill>
ParsedDrop Parse(DoorSession start, Fill&& fill) {
  ParsedDrop out{std::move(start), std::nullopt};
  try {
    fill(out.fields);
  } catch (const DoorFault& f) {
    out.fault = DropFault{f.code, f.location, f.what()};
  }
  return out;
}

// One line of a drop file: how it is read into the session (place: the reader's number, for
// the Overflow fault of a number too large for its field) and how it is written back (none
// for a format that is never written back).
struct LineRule {
  int line;  // 1-based
  void (*read)(DoorSession& s, const std::string& text, int place);
  std::string (*write)(const DoorSession& s) = nullptr;
};

// Each table lists its lines once, in order, from line 1.
consteval bool NumberedInOrder(std::span<const LineRule> table) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].line != static_cast<int>(i) + 1) return false;
  }
  return true;
}

// Runs the read side of the rules in table order on lines (index 0 is line 1; missing lines
// are empty).
inline void ApplyLines(DoorSession& s, const std::vector<std::string>& lines,
                       std::span<const LineRule> rules, int place) {
  static const std::string kEmpty;
  for (const LineRule& rule : rules) {
    const auto index = static_cast<std::size_t>(rule.line - 1);
    rule.read(s, index < lines.size() ? lines[index] : kEmpty, place);
  }
}

// The first `count` lines of the table, each ended by CR LF, then tail.
inline std::string FormatLines(const DoorSession& s, std::span<const LineRule> table,
                               std::size_t count, std::string_view tail = {}) {
  std::string content;
  for (const LineRule& line : table.first(count)) {
    content += line.write(s);
    content += "\r\n";
  }
  content += tail;
  return content;
}

// The lines of bytes for a table of `count` lines, as the readers split them.
inline std::vector<std::string> Lines(std::string_view bytes, int count, bool trim) {
  int present = 0;
  return SplitDropLines(bytes, count, trim, present);
}

// ---- The common conversions of the read side, as table entries.
namespace in {

template <std::string DoorSession::*Field>
void Text(DoorSession& s, const std::string& text, int) {
  s.*Field = text;
}

template <std::string DoorSession::*Field>
void TextIfPresent(DoorSession& s, const std::string& text, int) {
  if (!text.empty()) s.*Field = text;
}

template <std::int16_t DoorSession::*Field>
void Int16(DoorSession& s, const std::string& text, int place) {
  s.*Field = ToInt16(NumericValue(text), place);
}

template <std::int32_t DoorSession::*Field>
void Int32(DoorSession& s, const std::string& text, int place) {
  s.*Field = ToInt32(NumericValue(text), place);
}

// Exactly "Y" turns the flag on (to on: -1 or 1 by the field's convention), anything else off.
template <std::int16_t DoorSession::*Field, std::int16_t On>
void YesFlag(DoorSession& s, const std::string& text, int) {
  s.*Field = text == "Y" ? On : 0;
}

// The caller's record number; record 1 is the sysop's.
inline void RecordNumber(DoorSession& s, const std::string& text, int place) {
  s.userRecordNumber = ToInt16(NumericValue(text), place);
  s.isSysop = s.userRecordNumber == 1 ? 1 : 0;
}

// A logon stamp "hh:mm ..." whose first five characters are the logon time.
inline void LogonStamp(DoorSession& s, const std::string& text, int) {
  s.logonStampText = text;
  s.logonTimeText = TrimBlanks(std::string_view(text).substr(0, 5));
  s.logonMinute = ClockTextMinutes(s.logonTimeText);
}

}  // namespace in

// ---- The common forms of a line on the write side, as table entries.
namespace out {

template <std::string DoorSession::*Member>
std::string Text(const DoorSession& s) {
  return s.*Member;
}

template <std::string DoorSession::*Member>
std::string Trimmed(const DoorSession& s) {
  return TrimBlanks(s.*Member);
}

template <std::string DoorSession::*Member>
std::string LeadingBlanksRemoved(const DoorSession& s) {
  const std::string& text = s.*Member;
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

template <auto Member>
std::string Number(const DoorSession& s) {
  return std::to_string(s.*Member);
}

// A number with a sign position: a blank in front when it is not negative.
template <auto Member>
std::string SignedNumber(const DoorSession& s) {
  const auto value = s.*Member;
  return (value < 0 ? "" : " ") + std::to_string(value);
}

template <auto Member>
std::string YesWhenMinusOne(const DoorSession& s) {
  return s.*Member == -1 ? "Y" : "N";
}

template <auto Member>
std::string YesWhenSet(const DoorSession& s) {
  return s.*Member != 0 ? "Y" : "N";
}

template <std::string DoorSession::*Member>
std::string ZeroWhenLocal(const DoorSession& s) {
  return s.*Member == "LOCAL" ? "0" : s.*Member;
}

}  // namespace out

// The port number of a text such as "COM2:" (the number after its first three characters).
inline std::int16_t PortNumberOf(const std::string& text, int place) {
  return ToInt16(NumericValue(text.size() > 3 ? std::string_view(text).substr(3) : ""), place);
}

inline bool PortOutOfRange(std::int16_t port) {
  return port < 1 || port > 15;
}

// The logon time from the clock, for formats that carry none.
inline void LogonTimeFromClock(DoorSession& s, const DropContext& context) {
  s.logonTimeText = context.clockHhMm;
  s.logonMinute = ClockTextMinutes(s.logonTimeText);
}

}  // namespace drop

}  // namespace ct
