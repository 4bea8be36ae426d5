// SPDX-License-Identifier: MIT
// Field access on the PCBoard binary records: little-endian numbers, padded texts.
#include "bbs/pcboard_layout.h"

#include <algorithm>
#include <limits>

#include "bbs/drop_lines.h"

namespace ct::pcb {

namespace {

// Bytes fills whatever the record lacks with NUL, so a number cut off by the end of a short file
// reads with zero high bytes.
std::uint32_t LittleEndian(std::string_view record, Field field) {
  const std::string bytes = Bytes(record, field);
  std::uint32_t value = 0;
  // Runs from the last byte down, so the most significant one is shifted in first: DC 05 gives
  // 0x05, then 0x05DC, which is 1500.
  for (std::size_t i = bytes.size(); i-- > 0;) {
    // Without the unsigned cast, a byte of 0x80 or more could sign-extend and overwrite the bits
    // above it.
    value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  }
  return value;
}

void PutLittleEndian(std::string& record, Field field, std::uint32_t value) {
  std::string bytes(field.size, '\0');
  for (std::size_t i = 0; i < field.size; ++i) {
    bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  }
  PutBytes(record, field, bytes);
}

template <typename Int>
Int Clamped(std::int32_t value) {
  // For a byte field 300 becomes 255 and -5 becomes 0, where a plain cast would wrap.
  return static_cast<Int>(std::clamp<std::int32_t>(value, std::numeric_limits<Int>::min(),
                                                   std::numeric_limits<Int>::max()));
}

}  // namespace

std::string Bytes(std::string_view record, Field field) {
  std::string out(field.size, '\0');
  if (field.offset < record.size()) {
    const std::size_t have = std::min(field.size, record.size() - field.offset);
    out.replace(0, have, record.substr(field.offset, have));
  }
  return out;
}

std::uint8_t Byte(std::string_view record, Field field) {
  return static_cast<std::uint8_t>(LittleEndian(record, {field.offset, 1}));
}

std::int16_t Int16(std::string_view record, Field field) {
  return static_cast<std::int16_t>(
      static_cast<std::uint16_t>(LittleEndian(record, {field.offset, 2})));
}

std::int32_t Int32(std::string_view record, Field field) {
  return static_cast<std::int32_t>(LittleEndian(record, {field.offset, 4}));
}

// Text behind an embedded NUL is kept, not cut off as in a C string.
std::string NulTrimmed(std::string_view text) {
  std::string out(text);
  std::replace(out.begin(), out.end(), '\0', ' ');
  return TrimBlanks(out);
}

void PutBytes(std::string& record, Field field, std::string_view bytes) {
  if (field.offset >= record.size()) return;
  const std::size_t room = std::min(field.size, record.size() - field.offset);
  // bytes must fill the room: a shorter value would shrink the record and shift every later field.
  // PutText and PutLittleEndian therefore pass exactly field.size bytes.
  record.replace(field.offset, room, bytes.substr(0, std::min(room, bytes.size())));
}

void PutText(std::string& record, Field field, std::string_view text) {
  std::string padded(text.substr(0, std::min(text.size(), field.size)));
  padded.resize(field.size, ' ');
  // Compared after the cut, so an overlong text whose first field.size characters match the stored
  // ones also changes nothing.
  if (NulTrimmed(Bytes(record, field)) == NulTrimmed(padded)) return;
  PutBytes(record, field, padded);
}

void PutByte(std::string& record, Field field, std::int32_t value) {
  PutLittleEndian(record, {field.offset, 1}, Clamped<std::uint8_t>(value));
}

void PutInt16(std::string& record, Field field, std::int32_t value) {
  PutLittleEndian(record, {field.offset, 2},
                  static_cast<std::uint16_t>(Clamped<std::int16_t>(value)));
}

// Unlike PutInt16 this does not clamp: 40000 is stored whole, and Int16 reads it back as -25536.
void PutWord(std::string& record, Field field, std::uint16_t value) {
  PutLittleEndian(record, {field.offset, 2}, value);
}

void PutInt32(std::string& record, Field field, std::int32_t value) {
  PutLittleEndian(record, {field.offset, 4}, static_cast<std::uint32_t>(value));
}

}  // namespace ct::pcb
