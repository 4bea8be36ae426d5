// SPDX-License-Identifier: MIT
// The drop-file formats in one table: how start-up knows each by its name, reads it, and how
// the write-back hands it back. A format is one entry here and its own file.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bbs/door_session.h"
#include "bbs/drop_fields.h"

namespace ct {

// The door configuration file's lines, as start-up read them (lines 5 and 6 give GTUSER.BBS
// its port and node).
struct DropConfig {
  std::vector<std::string> lines;
  int present = 0;
};

inline constexpr int kDropWriterPlaceBase = 800;

struct DropFormat {
  DropFileKind kind;
  std::string_view name;  // as the boards' documents spell it
  // The name rule: the last `span` characters of the upper-cased path are `tail`, or hold it
  // (inside); the first entry whose rule matches is the format.
  std::string_view tail;
  std::size_t span;
  bool inside;
  int readerPlace;  // the place number of the reader's faults
  int linesRead;    // a text format: how many lines start-up reads (0: a record format)
  // Start-up's reader: the file at session.dropFilePath (and what goes with it) into the
  // session.
  void (*read)(const DropFormat& format, const DropConfig& config);
  // The write-back of the kind (nullptr: nothing is handed back).
  void (*writeBack)(const DropFormat& format);
  // A text format's parse and write: any bytes to fields or a fault; the fields back to bytes
  // (nullptr: a record format, or a format never written back).
  ParsedDrop (*parse)(std::string_view bytes, const DropContext& context, BbsSaid start);
  std::string (*format)(const DoorSession& fields);

  constexpr bool writtenBack() const { return writeBack != nullptr; }
  // The place number of the write-back's faults: 800 and the kind's number (0: never written
  // back).
  constexpr int writerPlace() const {
    return writtenBack() ? kDropWriterPlaceBase + static_cast<int>(kind) : 0;
  }
};

// Every format, in the order the name rules are tried.
std::span<const DropFormat> DropFormats();

// The format whose name rule the path meets, else nothing.
const DropFormat* DropFormatForPath(const std::string& path);
// The entry of a kind, else nothing (kind None, or a number no format has).
const DropFormat* DropFormatOfKind(DropFileKind kind);

}  // namespace ct
