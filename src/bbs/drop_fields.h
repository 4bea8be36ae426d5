// SPDX-License-Identifier: MIT
// Line tables of the text drop files: which line holds which field, read and written.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/base.h"
#include "bbs/door_session.h"
#include "bbs/drop_lines.h"

namespace ct {

// A fault a parse met: the trap's code and the reader's place.
struct DropFault {
  int code = 0;
  int place = 0;
  std::string what;
};

// What a parse gives: what the BBS said and the format's own pass-through as far as it got,
// and, when it stopped at a bad value, the fault. On a fault the fields hold what the parse
// had filled before it, as start-up left the session when the readers filled it in place.
// A parse never sees the runtime's state: it starts from what the BBS said before it.
struct ParsedDrop {
  BbsSaid said;
  DropFields own;
  std::optional<DropFault> fault;
};

// A session holding a parse's fields and nothing else, as the write-back would format them.
inline DoorSession SessionWith(const ParsedDrop& parsed) {
  DoorSession s;
  s.bbs = parsed.said;
  s.dropFields = parsed.own;
  return s;
}

// What a parse needs from outside the file: the clock when the file has no logon time, and
// the name the file was found under (DORINFOx.DEF takes its node from it).
struct DropContext {
  std::string clockHhMm;  // the time of day as hh:mm
  int minuteOfDay = 0;    // hours * 60 + minutes of the same time
  std::string dateText;   // today as mm-dd-yyyy
  std::string path;       // the drop file's path as the configuration names it
};

namespace drop {

// Runs fill on a copy of start and the format's own fields; a fault it raises is returned
// with the fields filled so far.
template <typename Own, typename Fill>
ParsedDrop Parse(BbsSaid start, Own own, Fill&& fill) {
  ParsedDrop out{std::move(start), {}, std::nullopt};
  try {
    fill(out.said, own);
  } catch (const Fault& f) {
    out.fault = DropFault{f.code, f.location, f.what()};
  }
  out.own = std::move(own);
  return out;
}

// The format's own fields the session holds (empty ones when it holds another format's).
template <typename Own>
const Own& HeldOwn(const DoorSession& s) {
  static const Own kNone{};
  const Own* own = std::get_if<Own>(&s.dropFields);
  return own != nullptr ? *own : kNone;
}

// Where a member pointer points: into what the BBS said, or into the format's own fields.
template <typename>
struct MemberOf;
template <typename T, typename C>
struct MemberOf<T C::*> {
  using Class = C;
};
template <auto Member>
inline constexpr bool kInSession =
    std::is_same_v<typename MemberOf<decltype(Member)>::Class, BbsSaid>;

template <auto Member, typename Own>
auto& FieldIn(BbsSaid& s, Own& own) {
  if constexpr (kInSession<Member>) {
    return s.*Member;
  } else {
    return own.*Member;
  }
}

template <auto Member, typename Own>
const auto& FieldOf(const BbsSaid& s, const Own& own) {
  if constexpr (kInSession<Member>) {
    return s.*Member;
  } else {
    return own.*Member;
  }
}

// One line of a drop file: how it is read into what the BBS said and the format's own fields
// (place: the reader's number, for the Overflow fault of a number too large for its field)
// and how it is written back from what the BBS said (the times with it) and the format's own
// fields (none for a format that is never written back).
template <typename Own>
struct LineRule {
  int line;  // 1-based
  void (*read)(BbsSaid& s, Own& own, const std::string& text, int place);
  std::string (*write)(const BbsSaid& s, const Own& own) = nullptr;
};

// Each table lists its lines once, in order, from line 1.
template <typename Own>
consteval bool NumberedInOrder(std::span<const LineRule<Own>> table) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].line != static_cast<int>(i) + 1) return false;
  }
  return true;
}
template <typename Own, std::size_t N>
consteval bool NumberedInOrder(const LineRule<Own> (&table)[N]) {
  return NumberedInOrder(std::span<const LineRule<Own>>(table));
}

// Runs the read side of the rules in table order on lines (index 0 is line 1; missing lines
// are empty).
template <typename Own>
void ApplyLines(BbsSaid& s, Own& own, const std::vector<std::string>& lines,
                std::span<const LineRule<Own>> rules, int place) {
  static const std::string kEmpty;
  for (const LineRule<Own>& rule : rules) {
    const auto index = static_cast<std::size_t>(rule.line - 1);
    rule.read(s, own, index < lines.size() ? lines[index] : kEmpty, place);
  }
}

// The first `count` lines of the table, each ended by CR LF, then tail.
template <typename Own>
std::string FormatLines(const BbsSaid& s, const Own& own, std::span<const LineRule<Own>> table,
                        std::size_t count, std::string_view tail = {}) {
  std::string content;
  for (const LineRule<Own>& line : table.first(count)) {
    content += line.write(s, own);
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

template <auto Field, typename Own>
void Text(BbsSaid& s, Own& own, const std::string& text, int) {
  FieldIn<Field>(s, own) = text;
}

template <auto Field, typename Own>
void TextIfPresent(BbsSaid& s, Own& own, const std::string& text, int) {
  if (!text.empty()) FieldIn<Field>(s, own) = text;
}

template <auto Field, typename Own>
void Int16(BbsSaid& s, Own& own, const std::string& text, int place) {
  FieldIn<Field>(s, own) = ToInt16(NumericValue(text), place);
}

template <auto Field, typename Own>
void Int32(BbsSaid& s, Own& own, const std::string& text, int place) {
  FieldIn<Field>(s, own) = ToInt32(NumericValue(text), place);
}

// Exactly "Y" turns the flag on (to on: -1 or 1 by the field's convention), anything else off.
template <auto Field, std::int16_t On, typename Own>
void YesFlag(BbsSaid& s, Own& own, const std::string& text, int) {
  FieldIn<Field>(s, own) = text == "Y" ? On : 0;
}

// The caller's record number; record 1 is the sysop's.
template <typename Own>
void RecordNumber(BbsSaid& s, Own&, const std::string& text, int place) {
  s.userRecordNumber = ToInt16(NumericValue(text), place);
  s.isSysop = s.userRecordNumber == 1 ? 1 : 0;
}

// A logon stamp "hh:mm ..." whose first five characters are the logon time.
template <typename Own>
void LogonStamp(BbsSaid& s, Own& own, const std::string& text, int) {
  own.logonStampText = text;
  s.logonTimeText = TrimBlanks(std::string_view(text).substr(0, 5));
  s.logonMinute = ClockTextMinutes(s.logonTimeText);
}

}  // namespace in

// ---- The common forms of a line on the write side, as table entries.
namespace out {

template <auto Member, typename Own>
std::string Text(const BbsSaid& s, const Own& own) {
  return FieldOf<Member>(s, own);
}

template <auto Member, typename Own>
std::string Trimmed(const BbsSaid& s, const Own& own) {
  return TrimBlanks(FieldOf<Member>(s, own));
}

template <auto Member, typename Own>
std::string LeadingBlanksRemoved(const BbsSaid& s, const Own& own) {
  const std::string& text = FieldOf<Member>(s, own);
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

template <auto Member, typename Own>
std::string Number(const BbsSaid& s, const Own& own) {
  return std::to_string(FieldOf<Member>(s, own));
}

// A number with a sign position: a blank in front when it is not negative.
template <auto Member, typename Own>
std::string SignedNumber(const BbsSaid& s, const Own& own) {
  const auto value = FieldOf<Member>(s, own);
  return (value < 0 ? "" : " ") + std::to_string(value);
}

template <auto Member, typename Own>
std::string YesWhenMinusOne(const BbsSaid& s, const Own& own) {
  return FieldOf<Member>(s, own) == -1 ? "Y" : "N";
}

template <auto Member, typename Own>
std::string YesWhenSet(const BbsSaid& s, const Own& own) {
  return FieldOf<Member>(s, own) != 0 ? "Y" : "N";
}

template <auto Member, typename Own>
std::string ZeroWhenLocal(const BbsSaid& s, const Own& own) {
  const std::string& text = FieldOf<Member>(s, own);
  return text == "LOCAL" ? "0" : text;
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
inline void LogonTimeFromClock(BbsSaid& s, const DropContext& context) {
  s.logonTimeText = context.clockHhMm;
  s.logonMinute = ClockTextMinutes(s.logonTimeText);
}

}  // namespace drop

}  // namespace ct
