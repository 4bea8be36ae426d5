// SPDX-License-Identifier: MIT
// Field texts of the record files: fixed widths, trimming, matching and stored amounts.
#include "base/record_text.h"

#include "base/money.h"

namespace ct {

std::string FixedField(std::string_view text, std::size_t width) {
  std::string field(text.substr(0, width));
  field.resize(width, ' ');
  return field;
}

std::string_view FieldText(std::string_view record, FieldSpan span) {
  return record.substr(span.offset, span.width);
}

std::string NameKey(std::string_view text) {
  return UpperAscii(TrimBlanks(text));
}

std::string PlainMoneyText(double value) {
  return TrimBlanks(NumberToText(value));
}

}  // namespace ct
