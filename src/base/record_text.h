// SPDX-License-Identifier: MIT
// Field texts of the record files: fixed widths, trimming, matching and stored amounts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// TrimBlanks and UpperAscii, which the record fields are read with.
#include "base/ascii_text.h"

namespace ct {

// One field of a record: where it starts and how wide it is.
struct FieldSpan {
  std::size_t offset;
  std::size_t width;
};

// text cut or padded with blanks to width.
std::string FixedField(std::string_view text, std::size_t width);
// The text of one field of a record.
std::string_view FieldText(std::string_view record, FieldSpan span);
// The form names are compared in: trimmed, a-z taken as A-Z.
std::string NameKey(std::string_view text);
// An amount as a money field stores it: plain decimal, no blanks, no separators ("-5").
std::string PlainMoneyText(double value);

}  // namespace ct
