// SPDX-License-Identifier: MIT
// The round trip of every drop-file format, shared by the fixture tests and the fuzzers:
// bytes are parsed, the fields formatted as the write-back writes them, the result parsed
// and formatted again. The second write must give the same bytes as the first: every field
// the write-back carries reads back from the written file as the value that was written.
// The values a format cannot carry are named where they are skipped.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "bbs/drop_formats.h"
#include "bbs/drop_lines.h"
#include "bbs/pcboard_dat.h"
#include "bbs/pcboard_layout.h"
#include "bbs/pcboard_sys.h"
#include "bbs/users_record.h"
#include "bbs/users_sys.h"

namespace ct::test {

// The clock of every round trip, so that a result never depends on when it ran.
inline DropContext RoundTripContext(std::string path = "DORINFO1.DEF") {
  return DropContext{"10:20", 10 * 60 + 20, "03-17-1996", std::move(path)};
}

// A line the format cannot always carry, told from the line as first written: line of the
// written file's lineCount lines, whose text changes with every round.
using SkipRule = bool (*)(int line, int lineCount, std::string_view text);

// DOOR.SYS line 17 holds a date (line 16 of Icy Board's 51-line layout, which has no DTE-speed
// line); a text that is no MM-DD-YY date is rebuilt from its characters when read, so it
// changes with every round.
inline bool SkipDoorSysLastCallNoDate(int line, int lineCount, std::string_view text) {
  const int dateLine = lineCount == 51 ? 16 : 17;
  return line == dateLine && ShortDateText(text) != std::string(text);
}

// TRIBBS.SYS line 14 written "0" is a port speed of LOCAL, which the reader takes as "the
// connect speed of line 13": it reads back as line 13's speed when that is not LOCAL. Icy
// Board's layout, without the birth-date line, has it on line 13.
inline bool SkipTriBbsLocalPortSpeed(int line, int, std::string_view text) {
  return (line == 14 || line == 13) && text == "0";
}

// The skip rule of a kind (nullptr: every line is carried).
inline SkipRule SkipRuleOf(DropFileKind kind) {
  if (kind == DropFileKind::DoorSys) return SkipDoorSysLastCallNoDate;
  if (kind == DropFileKind::TriBbsSys) return SkipTriBbsLocalPortSpeed;
  return nullptr;
}

// A text format of the table, as the round trips take it.
struct TextFormat {
  explicit TextFormat(DropFileKind kind)
      : entry(*DropFormatOfKind(kind)), name(entry.name), skip(SkipRuleOf(kind)) {}
  ParsedDrop parse(std::string_view bytes, const DropContext& context, BbsSaid start = {}) const {
    return entry.parse(bytes, context, std::move(start));
  }
  std::string format(const DoorSession& fields) const { return entry.format(fields); }
  std::string format(const ParsedDrop& parsed) const { return entry.format(SessionWith(parsed)); }

  const DropFormat& entry;
  std::string_view name;
  SkipRule skip;
};

inline const TextFormat kDoorSysFormat{DropFileKind::DoorSys};
inline const TextFormat kUserInfoFormat{DropFileKind::UserInfoDat};
inline const TextFormat kCallInfoFormat{DropFileKind::CallInfoBbs};
inline const TextFormat kDorInfoFormat{DropFileKind::DorInfoDef};
inline const TextFormat kSfDoorsFormat{DropFileKind::SfDoorsDat};
inline const TextFormat kTriBbsFormat{DropFileKind::TriBbsSys};

// Empty when the round trip holds for bytes; else what broke. A file whose first parse
// faults has no write-back and nothing to check.
inline std::string TextRoundTrip(const TextFormat& f, std::string_view bytes,
                                 const DropContext& context) {
  const std::string name(f.name);
  const ParsedDrop first = f.parse(bytes, context);
  if (first.fault) return {};
  const std::string written = f.format(first);
  const ParsedDrop again = f.parse(written, context);
  if (again.fault) return name + ": the written file faults: " + again.fault->what;
  const std::string rewritten = f.format(again);
  // Every line written ends with CR LF.
  const auto count = [](std::string_view text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  };
  int present = 0;
  const auto lines = SplitDropLines(written, count(written), false, present);
  const auto relines = SplitDropLines(rewritten, count(rewritten), false, present);
  if (lines.size() != relines.size()) return name + ": line count changed";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int line = static_cast<int>(i) + 1;
    if (f.skip != nullptr && f.skip(line, static_cast<int>(lines.size()), lines[i])) continue;
    if (lines[i] != relines[i]) {
      return name + ": line " + std::to_string(line) + " written \"" + lines[i] +
             "\" reads back as \"" + relines[i] + "\"";
    }
  }
  return {};
}

// What the formats that are never written back fill: compared between two parses.
inline std::string ReadOnlyFields(const ParsedDrop& parsed) {
  const BbsSaid& s = parsed.said;
  const Door32Fields* door32 = std::get_if<Door32Fields>(&parsed.own);
  const std::string texts[] = {s.userName,
                               s.firstName,
                               s.lastName,
                               s.aliasName,
                               door32 != nullptr ? door32->dropBbsName : "",
                               s.connectSpeedText,
                               s.portSpeedText,
                               door32 != nullptr ? door32->graphicsText : "",
                               s.lastCallDate,
                               s.logonTimeText};
  const long numbers[] = {s.callerCommType,   s.callerHandle,
                          s.userRecordNumber, s.isSysop,
                          s.securityLevel,    s.minutesLeftAtStart,
                          s.graphicsOn,       s.nodeNumber,
                          s.commPort,         s.useFossil,
                          s.displayOn,        s.localMode,
                          s.logonMinute,      static_cast<long>(parsed.own.index())};
  std::string out;
  for (const std::string& t : texts) out += t + '\n';
  for (const long n : numbers) out += std::to_string(n) + '\n';
  return out;
}

// The text formats that are never written back (DOOR32.SYS, GTUSER.BBS): the same bytes give
// the same fields, whatever the BBS was said to have said before.
inline std::string ReadOnlyRoundTrip(const DropFormat& f, std::string_view bytes,
                                     const DropContext& context) {
  const std::string name(f.name);
  const ParsedDrop first = f.parse(bytes, context, BbsSaid{});
  if (first.fault) return {};
  const ParsedDrop again = f.parse(bytes, context, first.said);
  if (again.fault) return name + ": a second parse of the same bytes faults";
  return ReadOnlyFields(first) == ReadOnlyFields(again)
             ? std::string()
             : name + ": a second parse gives other fields";
}

// The check of any text format of the table: the write-back's round trip for one that is
// written back, the same fields again for one that is not.
inline std::string DropRoundTrip(const DropFormat& f, std::string_view bytes,
                                 const DropContext& context) {
  if (f.writtenBack()) return TextRoundTrip(TextFormat(f.kind), bytes, context);
  return ReadOnlyRoundTrip(f, bytes, context);
}

// ---- The PCBoard records: format over the record read, parse the result, format again over it.

// The byte ranges of a record that differ between the two writes.
inline std::string ChangedBytes(const char* name, std::string_view first, std::string_view second,
                                std::span<const pcb::Field> skipped) {
  if (first.size() != second.size()) return std::string(name) + ": the record changed its length";
  for (std::size_t i = 0; i < first.size(); ++i) {
    bool skip = false;
    for (const pcb::Field f : skipped) skip = skip || (i >= f.offset && i < f.offset + f.size);
    if (!skip && first[i] != second[i]) {
      return std::string(name) + ": byte " + std::to_string(i) + " changed on the second write";
    }
  }
  return {};
}

inline std::string PcboardSysRoundTrip(std::string_view record, PcboardKind kind) {
  const ParsedDrop first = ParsePcboardSys(record, kind);
  if (first.fault) return {};
  const std::string written = FormatPcboardSys(SessionWith(first), std::string(record), kind);
  const ParsedDrop again = ParsePcboardSys(written, kind);
  if (again.fault) return "PCBOARD.SYS: the written record faults: " + again.fault->what;
  return ChangedBytes("PCBOARD.SYS", written, FormatPcboardSys(SessionWith(again), written, kind),
                      {});
}

// The last-call date is turned from YYMMDD into MM-DD-YY and back; a field that is not six
// characters between its blanks and NULs cannot make that trip.
inline std::string UsersRecordRoundTrip(std::string_view record, PcboardKind kind) {
  const ParsedDrop first = ParseUsersRecord(record, kind);
  if (first.fault) return {};
  const std::string written = FormatUsersRecord(SessionWith(first), std::string(record));
  const ParsedDrop again = ParseUsersRecord(written, kind);
  if (again.fault) return "USERS: the written record faults: " + again.fault->what;
  std::vector<pcb::Field> skipped;
  if (pcb::NulTrimmed(pcb::Bytes(written, pcb::users::kLastCall)).size() != 6) {
    skipped.push_back(pcb::users::kLastCall);
  }
  return ChangedBytes("USERS", written, FormatUsersRecord(SessionWith(again), written), skipped);
}

inline std::string UsersSysRoundTrip(std::string_view record, const DropContext& context) {
  const ParsedDrop first = ParseUsersSys(record);
  if (first.fault) return {};
  const std::string written =
      FormatUsersSys(SessionWith(first), std::string(record), context.clockHhMm);
  const ParsedDrop again = ParseUsersSys(written);
  if (again.fault) return "USERS.SYS: the written record faults: " + again.fault->what;
  return ChangedBytes("USERS.SYS", written,
                      FormatUsersSys(SessionWith(again), written, context.clockHhMm), {});
}

}  // namespace ct::test
