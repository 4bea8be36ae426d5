// Field texts of the record files: fixed widths, trimming, matching and stored amounts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "records/record_layouts.h"

namespace ct {

// text cut or padded with blanks to width.
std::string FixedField(std::string_view text, std::size_t width);
// The text of one field of a record.
std::string_view FieldText(std::string_view record, FieldSpan span);
// Leading and trailing blanks removed.
std::string TrimBlanks(std::string_view text);
// Letters a to z turned to upper case, whatever the locale; every other byte kept.
std::string UpperAscii(std::string_view text);
// The form names are compared in: trimmed, a-z taken as A-Z.
std::string NameKey(std::string_view text);
// An amount as a money field stores it: plain decimal, no blanks, no separators ("-5").
std::string PlainMoneyText(double value);

}  // namespace ct
