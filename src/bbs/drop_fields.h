// Line tables of the text drop files: which line fills which session field, and how.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "bbs/door_session.h"
#include "bbs/drop_lines.h"

namespace ct::drop {

// One line of a drop file and the conversion that stores it (place: the reader's number,
// for the Overflow fault of a number too large for its field).
struct LineRule {
  int line;  // 1-based
  void (*apply)(const std::string& text, int place);
};

// Runs the rules in table order on lines (index 0 is line 1; missing lines are empty).
inline void ApplyLines(const std::vector<std::string>& lines, std::span<const LineRule> rules,
                       int place) {
  static const std::string kEmpty;
  for (const LineRule& rule : rules) {
    const auto index = static_cast<std::size_t>(rule.line - 1);
    rule.apply(index < lines.size() ? lines[index] : kEmpty, place);
  }
}

// The common conversions, as table entries.
template <std::string DoorSession::*Field>
void Text(const std::string& text, int) {
  session.*Field = text;
}

template <std::string DoorSession::*Field>
void TextIfPresent(const std::string& text, int) {
  if (!text.empty()) session.*Field = text;
}

template <std::int16_t DoorSession::*Field>
void Int16(const std::string& text, int place) {
  session.*Field = ToInt16(NumericValue(text), place);
}

template <std::int32_t DoorSession::*Field>
void Int32(const std::string& text, int place) {
  session.*Field = ToInt32(NumericValue(text), place);
}

// Exactly "Y" turns the flag on (to on: -1 or 1 by the field's convention), anything else off.
template <std::int16_t DoorSession::*Field, std::int16_t On>
void YesFlag(const std::string& text, int) {
  session.*Field = text == "Y" ? On : 0;
}

// The port number of a text such as "COM2:" (the number after its first three characters).
inline std::int16_t PortNumberOf(const std::string& text, int place) {
  return ToInt16(NumericValue(text.size() > 3 ? std::string_view(text).substr(3) : ""), place);
}

inline bool PortOutOfRange(std::int16_t port) {
  return port < 1 || port > 15;
}

// The logon time from the clock, for formats that carry none.
inline void LogonTimeFromClock() {
  session.logonTimeText = ClockHhMm();
  session.logonMinute = ClockTextMinutes(session.logonTimeText);
}

// A logon stamp "hh:mm ..." whose first five characters are the logon time.
inline void LogonStamp(const std::string& text, int) {
  session.logonStampText = text;
  session.logonTimeText = TrimBlanks(std::string_view(text).substr(0, 5));
  session.logonMinute = ClockTextMinutes(session.logonTimeText);
}

}  // namespace ct::drop
