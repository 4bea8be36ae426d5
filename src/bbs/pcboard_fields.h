// SPDX-License-Identifier: MIT
// Field tables of the PCBoard binary records: which bytes hold which field, read and written.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "bbs/door_session.h"
#include "bbs/drop_fields.h"
#include "bbs/pcboard_layout.h"

namespace ct {

// The two kinds of PCBoard drop file. PCBOARD.SYS takes every field of PCBOARD.SYS and the
// USERS record; USERS.SYS carries some of them itself, so they are left to it.
enum class PcboardKind : std::uint8_t { PcboardSys, UsersSys };

namespace pcb {

// Which kinds a field is read for, or written back for.
enum class Kinds : std::uint8_t { Both, PcboardSysOnly, None };

inline bool Includes(Kinds kinds, PcboardKind kind) {
  return kinds == Kinds::Both ||
         (kinds == Kinds::PcboardSysOnly && kind == PcboardKind::PcboardSys);
}

using Own = PcboardFields;

// One field of a record: how its bytes are read into what the BBS said and the PCBoard
// pass-through, and how the session's value is put back (none: read only, or written only).
struct FieldRule {
  Field field;
  void (*read)(BbsSaid& s, Own& own, std::string_view bytes);
  Kinds readFor;
  void (*write)(const BbsSaid& s, const Own& own, std::string& record, Field field);
  Kinds writtenFor;
};

// Read side: bytes are the field's own bytes.
inline void ApplyFields(BbsSaid& s, Own& own, std::string_view record,
                        std::span<const FieldRule> rules, PcboardKind kind) {
  for (const FieldRule& rule : rules) {
    if (rule.read != nullptr && Includes(rule.readFor, kind)) {
      rule.read(s, own, Bytes(record, rule.field));
    }
  }
}

// Write side: the session's values put into a copy of the record; every other byte stays.
inline std::string PutFields(const DoorSession& s, std::string record,
                             std::span<const FieldRule> rules, PcboardKind kind) {
  const Own& own = drop::HeldOwn<Own>(s);
  for (const FieldRule& rule : rules) {
    if (rule.write != nullptr && Includes(rule.writtenFor, kind)) {
      rule.write(s.bbs, own, record, rule.field);
    }
  }
  return record;
}

template <auto Member>
using FieldType = std::remove_cvref_t<decltype(drop::FieldIn<Member>(std::declval<BbsSaid&>(),
                                                                     std::declval<Own&>()))>;

namespace in {

template <auto Member>
void MinusOneFlag(BbsSaid& s, Own& own, std::string_view bytes) {
  drop::FieldIn<Member>(s, own) = bytes == "-1" ? -1 : 0;
}

template <auto Member>
void Trimmed(BbsSaid& s, Own& own, std::string_view bytes) {
  drop::FieldIn<Member>(s, own) = NulTrimmed(bytes);
}

template <auto Member>
void Stored(BbsSaid& s, Own& own, std::string_view bytes) {
  drop::FieldIn<Member>(s, own) = std::string(bytes);
}

template <auto Member>
void Word(BbsSaid& s, Own& own, std::string_view bytes) {
  drop::FieldIn<Member>(s, own) = static_cast<FieldType<Member>>(Int16(bytes, {0, 2}));
}

template <auto Member>
void Long(BbsSaid& s, Own& own, std::string_view bytes) {
  drop::FieldIn<Member>(s, own) = static_cast<FieldType<Member>>(Int32(bytes, {0, 4}));
}

template <auto Member>
void ByteValue(BbsSaid& s, Own& own, std::string_view bytes) {
  drop::FieldIn<Member>(s, own) = static_cast<FieldType<Member>>(Byte(bytes, {0, 1}));
}

}  // namespace in

namespace out {

template <auto Member>
void Text(const BbsSaid& s, const Own& own, std::string& record, Field field) {
  PutText(record, field, drop::FieldOf<Member>(s, own));
}

template <auto Member>
void ByteOf(const BbsSaid& s, const Own& own, std::string& record, Field field) {
  PutByte(record, field, drop::FieldOf<Member>(s, own));
}

template <auto Member>
void WordOf(const BbsSaid& s, const Own& own, std::string& record, Field field) {
  PutInt16(record, field, drop::FieldOf<Member>(s, own));
}

template <auto Member>
void LongOf(const BbsSaid& s, const Own& own, std::string& record, Field field) {
  PutInt32(record, field, drop::FieldOf<Member>(s, own));
}

template <auto Member>
void MinusOneFlag(const BbsSaid& s, const Own& own, std::string& record, Field field) {
  PutBytes(record, field, drop::FieldOf<Member>(s, own) == -1 ? "-1" : " 0");
}

}  // namespace out

}  // namespace pcb

}  // namespace ct
